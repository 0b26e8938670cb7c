// For the thread-local variables touched on every platform call or event
// record (the dispatch's injected-failure mark, the backends' last errors,
// the simulated terminal's lock and call marker, the event log's writer
// mark, a session recording's read start): on ELF targets they use the
// initial-exec model, so that even the shared library reaches them with one
// instruction instead of a call into the dynamic loader. They are a few
// bytes, which the loader's reserve for libraries opened later holds.
// Written first in the declaration: VYN_FAST_TLS static thread_local ...
#pragma once

#if defined(__ELF__)
#define VYN_FAST_TLS [[gnu::tls_model("initial-exec")]]
#else
#define VYN_FAST_TLS
#endif
