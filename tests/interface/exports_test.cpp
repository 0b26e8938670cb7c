// The shared library's outside surface: exactly the 84 names of the export
// list, in the byte-wise order that gives their ordinals.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened gives an empty list rather than an error, so callers check the
// count before they index. Blank lines are dropped and do not count.
std::vector<std::string> ReadLines(const char* path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

std::vector<char> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  // The braces pick the iterator-range constructor, since stream iterators do not convert to char.
  // A missing file gives an empty image.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sets, so the order of the symbol table does not matter and a name met twice counts once.
struct DynamicSymbols {
  std::set<std::string> defined_functions;
  std::set<std::string> defined_objects;
  std::string soname;
};

// The types of one ELF class: the library is 64-bit on x86-64 and 32-bit on
// ARM, and its headers say which. The symbol's binding and type are packed
// alike in both classes.
struct Elf32 {
  using Ehdr = Elf32_Ehdr;
  using Shdr = Elf32_Shdr;
  using Sym = Elf32_Sym;
  using Dyn = Elf32_Dyn;
  using Rel = Elf32_Rel;
  using Rela = Elf32_Rela;
  static uint32_t RelocationType(uint64_t info) {
    return static_cast<uint32_t>(ELF32_R_TYPE(info));
  }
};
struct Elf64 {
  using Ehdr = Elf64_Ehdr;
  using Shdr = Elf64_Shdr;
  using Sym = Elf64_Sym;
  using Dyn = Elf64_Dyn;
  using Rel = Elf64_Rel;
  using Rela = Elf64_Rela;
  static uint32_t RelocationType(uint64_t info) {
    return static_cast<uint32_t>(ELF64_R_TYPE(info));
  }
};

// Copies a record out of the image: the image's bytes need not be aligned
// for it.
template <typename Record>
Record At(const std::vector<char>& image, uint64_t offset) {
  // A record that would run past the end of the image comes back zeroed. A zeroed section header
  // has type SHT_NULL, so the scan passes over it instead of reading outside the buffer.
  Record record{};
  if (offset + sizeof record <= image.size()) {
    std::memcpy(&record, image.data() + static_cast<size_t>(offset), sizeof record);
  }
  return record;
}

// The length is limited by what is left of the image, so a string without a terminator ends at the
// last byte. An offset outside the image gives an empty string.
std::string StringAt(const std::vector<char>& image, uint64_t offset) {
  if (offset >= image.size()) return {};
  const char* text = image.data() + static_cast<size_t>(offset);
  return std::string(text, strnlen(text, image.size() - static_cast<size_t>(offset)));
}

// Reads the dynamic symbol table of an ELF file of the class given.
template <typename Elf>
DynamicSymbols ReadDynamicSymbolsOf(const std::vector<char>& image) {
  DynamicSymbols result;
  const auto header = At<typename Elf::Ehdr>(image, 0);
  auto section_at = [&](uint64_t i) {
    return At<typename Elf::Shdr>(image, header.e_shoff + i * sizeof(typename Elf::Shdr));
  };
  for (uint64_t i = 0; i < header.e_shnum; ++i) {
    const auto section = section_at(i);
    // For both section types used below, sh_link is the index of the section that holds their
    // strings. Names are then found at that section's file offset plus the offset in the entry.
    const uint64_t strings = section_at(section.sh_link).sh_offset;
    if (section.sh_type == SHT_DYNSYM) {
      for (uint64_t s = 0; s < section.sh_size / sizeof(typename Elf::Sym); ++s) {
        const auto symbol =
            At<typename Elf::Sym>(image, section.sh_offset + s * sizeof(typename Elf::Sym));
        // Undefined, local and absolute symbols (the version node) are no exports.
        if (symbol.st_shndx == SHN_UNDEF || symbol.st_shndx == SHN_ABS ||
            ELF32_ST_BIND(symbol.st_info) == STB_LOCAL) {
          continue;
        }
        // The ELF32 macro serves both classes: the type is the low four bits of st_info in each.
        const int type = ELF32_ST_TYPE(symbol.st_info);
        const std::string name = StringAt(image, strings + symbol.st_name);
        if (type == STT_FUNC) result.defined_functions.insert(name);
        // Thread-local variables count as data too. Symbols of other types, such as STT_NOTYPE,
        // enter neither set.
        if (type == STT_OBJECT || type == STT_TLS) result.defined_objects.insert(name);
      }
    }
    if (section.sh_type == SHT_DYNAMIC) {
      for (uint64_t e = 0; e < section.sh_size / sizeof(typename Elf::Dyn); ++e) {
        const auto entry =
            At<typename Elf::Dyn>(image, section.sh_offset + e * sizeof(typename Elf::Dyn));
        // d_val is an offset into the string table here, not an address, so it needs no
        // translation through the program headers.
        if (entry.d_tag == DT_SONAME) result.soname = StringAt(image, strings + entry.d_un.d_val);
      }
    }
  }
  return result;
}

// The types of the relocations the dynamic loader applies, and the machine.
struct Relocations {
  uint16_t machine = 0;
  std::set<uint32_t> types;
};

template <typename Elf>
Relocations ReadRelocationsOf(const std::vector<char>& image) {
  Relocations result;
  const auto header = At<typename Elf::Ehdr>(image, 0);
  result.machine = header.e_machine;
  auto collect = [&](const auto& section, auto entry) {
    for (uint64_t r = 0; r < section.sh_size / sizeof entry; ++r) {
      entry = At<decltype(entry)>(image, section.sh_offset + r * sizeof entry);
      result.types.insert(Elf::RelocationType(entry.r_info));
    }
  };
  for (uint64_t i = 0; i < header.e_shnum; ++i) {
    const auto section =
        At<typename Elf::Shdr>(image, header.e_shoff + i * sizeof(typename Elf::Shdr));
    if (section.sh_type == SHT_RELA) collect(section, typename Elf::Rela{});
    if (section.sh_type == SHT_REL) collect(section, typename Elf::Rel{});
  }
  return result;
}

DynamicSymbols ReadDynamicSymbols(const std::vector<char>& image) {
  // The size is tested first, so that an empty image is not indexed. Any class byte other than
  // ELFCLASS32 is read as 64-bit.
  if (image.size() > EI_CLASS && image[EI_CLASS] == ELFCLASS32) {
    return ReadDynamicSymbolsOf<Elf32>(image);
  }
  return ReadDynamicSymbolsOf<Elf64>(image);
}

TEST(Exports, TheListHolds84NamesInByteWiseOrder) {
  const std::vector<std::string> names = ReadLines(VYNHW_EXPORTS_LIST);
  ASSERT_EQ(names.size(), 84u);
  // strcmp compares bytes as unsigned values whatever the locale. is_sorted lets equal neighbours
  // pass, which is why the set size below is needed to rule out duplicates.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const auto& a, const auto& b) {
    return std::strcmp(a.c_str(), b.c_str()) < 0;
  }));
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 84u);
  EXPECT_EQ(names[0], "InSuspendSequence");
  EXPECT_EQ(names[1], "LCUHwGetFilter");
  EXPECT_EQ(names[2], "LCUHwSetFilter");
  EXPECT_EQ(names[3], "LSCHwBuzzer");
  EXPECT_EQ(names[83], "LSCHwWriteLog");
}

TEST(Exports, SharedLibraryDefinesExactlyTheListedFunctions) {
  const std::vector<std::string> names = ReadLines(VYNHW_EXPORTS_LIST);
  const std::vector<char> image = ReadFile(VYNHW_SHARED_LIBRARY);
  // Stops the test before the identification bytes are read if the library file was missing or cut
  // short.
  ASSERT_GT(image.size(), sizeof(Elf64_Ehdr));
  ASSERT_EQ(std::memcmp(image.data(), ELFMAG, SELFMAG), 0);
  // The class of the machine the tests run for: a 32-bit build makes a 32-bit library.
  EXPECT_EQ(image[EI_CLASS], sizeof(void*) == 4 ? ELFCLASS32 : ELFCLASS64);
  const DynamicSymbols symbols = ReadDynamicSymbols(image);
  // Equality of the sets works both ways: a listed function that is not exported fails, and so
  // does an exported one that is not listed.
  EXPECT_EQ(symbols.defined_functions, std::set<std::string>(names.begin(), names.end()));
  EXPECT_TRUE(symbols.defined_objects.empty()) << "the library exports no data";
  EXPECT_EQ(symbols.soname, "libVynHw.so.1");
}

// Every platform call touches a thread-local; reached through the dynamic
// loader (__tls_get_addr, the relocations of the general- and local-dynamic
// models) it would cost each caller of the shared library a call per access.
TEST(Exports, SharedLibraryReachesItsThreadLocalsWithoutTheDynamicLoader) {
  const std::vector<char> image = ReadFile(VYNHW_SHARED_LIBRARY);
  ASSERT_GT(image.size(), sizeof(Elf64_Ehdr));
  const Relocations relocations = image[EI_CLASS] == ELFCLASS32 ? ReadRelocationsOf<Elf32>(image)
                                                                : ReadRelocationsOf<Elf64>(image);
  struct DynamicModel {
    uint16_t machine;
    std::set<uint32_t> types;  // module-and-offset pairs, descriptors
  };
  const DynamicModel kDynamicModels[] = {
      {EM_X86_64, {R_X86_64_DTPMOD64, R_X86_64_DTPOFF64, R_X86_64_TLSDESC}},
      {EM_386, {R_386_TLS_DTPMOD32, R_386_TLS_DTPOFF32, R_386_TLS_DESC}},
      {EM_ARM, {R_ARM_TLS_DTPMOD32, R_ARM_TLS_DTPOFF32, R_ARM_TLS_DESC}},
      {EM_AARCH64, {R_AARCH64_TLS_DTPMOD, R_AARCH64_TLS_DTPREL, R_AARCH64_TLSDESC}},
  };
  bool known = false;
  for (const DynamicModel& model : kDynamicModels) {
    if (model.machine != relocations.machine) continue;
    known = true;
    for (const uint32_t type : model.types) {
      EXPECT_EQ(relocations.types.count(type), 0u) << "relocation type " << type;
    }
  }
  EXPECT_TRUE(known) << "machine " << relocations.machine;
}

TEST(Exports, ModuleDefinitionFileGivesOrdinalsInListOrder) {
  const std::vector<std::string> names = ReadLines(VYNHW_EXPORTS_LIST);
  const std::vector<std::string> lines = ReadLines(VYNHW_DEF_FILE);
  ASSERT_EQ(lines.size(), 2 + names.size());
  EXPECT_EQ(lines[0], "LIBRARY VynHw");
  EXPECT_EQ(lines[1], "EXPORTS");
  for (size_t i = 0; i < names.size(); ++i) {
    // Ordinals count from 1: the first line reads InSuspendSequence @1 and the last one
    // LSCHwWriteLog @84.
    EXPECT_EQ(lines[2 + i], "    " + names[i] + " @" + std::to_string(i + 1));
  }
}

TEST(Exports, SharedLibraryLoadsAndAnswersOnItsDefaultBackend) {
  // RTLD_NOW resolves every function reference during the load, so an unresolved one fails here
  // and not at a later call. RTLD_LOCAL keeps the library's names out of the global scope, and
  // lookups go through the handle.
  void* library = dlopen(VYNHW_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  for (const std::string& name : ReadLines(VYNHW_EXPORTS_LIST)) {
    EXPECT_NE(dlsym(library, name.c_str()), nullptr) << name;
  }
  using GetProductName = int32_t (*)(char*);
  auto get_product_name = reinterpret_cast<GetProductName>(dlsym(library, "LSCHwGetProductName"));
  // The expected name has seven characters and fills the buffer exactly with its terminator.
  char product[8] = {};
  EXPECT_EQ(get_product_name(product), 0);
  EXPECT_STREQ(product, "HX-Q731");
  // Comes last because the function pointer may dangle once the library is unloaded.
  dlclose(library);
}

}  // namespace
