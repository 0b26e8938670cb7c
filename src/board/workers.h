// The driver's two worker threads, the focus worker and the buzzer worker.
// Started once per process, each creates its own auto-reset event and waits
// on it until the process ends, or until a wait fails: the worker then ends
// and clears its event, as if it had never started. Only tests end them
// otherwise (StopWorkers), so that every test can start from a freshly
// loaded library.
#pragma once

namespace vyn {

// Starts the focus worker, then the buzzer worker, the first time it is
// called in the process; later calls reuse them. Each worker has stored its
// event (or given up) before the next one starts and before this returns, so
// that a request made right after it is served. A buzzer worker that cannot
// be started leaves BuzzerEvent null: the buzzer is then played on the
// caller's thread.
void StartWorkers();

// For the workers themselves. WorkerSettled: the event is stored, or could
// not be made. WorkerStopRequested: checked after every wake-up; true only
// while StopWorkers runs. WorkerEnded: the worker's last act.
void WorkerSettled();
bool WorkerStopRequested();
void WorkerEnded();

// Asks the running workers to end, wakes them and waits until they have. A
// move or a sound in progress is finished first. Not for real callers.
void StopWorkers();

}  // namespace vyn
