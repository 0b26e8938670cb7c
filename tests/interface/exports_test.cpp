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
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct DynamicSymbols {
  std::set<std::string> defined_functions;
  std::set<std::string> defined_objects;
  std::string soname;
};

// Reads the dynamic symbol table of a 64-bit ELF file.
DynamicSymbols ReadDynamicSymbols(const std::vector<char>& image) {
  DynamicSymbols result;
  const auto* header = reinterpret_cast<const Elf64_Ehdr*>(image.data());
  const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + header->e_shoff);
  for (int i = 0; i < header->e_shnum; ++i) {
    const Elf64_Shdr& section = sections[i];
    const char* strings = image.data() + sections[section.sh_link].sh_offset;
    if (section.sh_type == SHT_DYNSYM) {
      const auto* symbols = reinterpret_cast<const Elf64_Sym*>(image.data() + section.sh_offset);
      for (size_t s = 0; s < section.sh_size / sizeof(Elf64_Sym); ++s) {
        const Elf64_Sym& symbol = symbols[s];
        // Undefined, local and absolute symbols (the version node) are no exports.
        if (symbol.st_shndx == SHN_UNDEF || symbol.st_shndx == SHN_ABS ||
            ELF64_ST_BIND(symbol.st_info) == STB_LOCAL) {
          continue;
        }
        const int type = ELF64_ST_TYPE(symbol.st_info);
        if (type == STT_FUNC) result.defined_functions.insert(strings + symbol.st_name);
        if (type == STT_OBJECT || type == STT_TLS)
          result.defined_objects.insert(strings + symbol.st_name);
      }
    }
    if (section.sh_type == SHT_DYNAMIC) {
      const auto* entries = reinterpret_cast<const Elf64_Dyn*>(image.data() + section.sh_offset);
      for (size_t e = 0; e < section.sh_size / sizeof(Elf64_Dyn); ++e) {
        if (entries[e].d_tag == DT_SONAME) result.soname = strings + entries[e].d_un.d_val;
      }
    }
  }
  return result;
}

TEST(Exports, TheListHolds84NamesInByteWiseOrder) {
  const std::vector<std::string> names = ReadLines(VYNHW_EXPORTS_LIST);
  ASSERT_EQ(names.size(), 84u);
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
  ASSERT_GT(image.size(), sizeof(Elf64_Ehdr));
  ASSERT_EQ(std::memcmp(image.data(), ELFMAG, SELFMAG), 0);
  const DynamicSymbols symbols = ReadDynamicSymbols(image);
  EXPECT_EQ(symbols.defined_functions, std::set<std::string>(names.begin(), names.end()));
  EXPECT_TRUE(symbols.defined_objects.empty()) << "the library exports no data";
  EXPECT_EQ(symbols.soname, "libVynHw.so.1");
}

TEST(Exports, ModuleDefinitionFileGivesOrdinalsInListOrder) {
  const std::vector<std::string> names = ReadLines(VYNHW_EXPORTS_LIST);
  const std::vector<std::string> lines = ReadLines(VYNHW_DEF_FILE);
  ASSERT_EQ(lines.size(), 2 + names.size());
  EXPECT_EQ(lines[0], "LIBRARY VynHw");
  EXPECT_EQ(lines[1], "EXPORTS");
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(lines[2 + i], "    " + names[i] + " @" + std::to_string(i + 1));
  }
}

TEST(Exports, SharedLibraryLoadsAndAnswersOnItsDefaultBackend) {
  void* library = dlopen(VYNHW_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  for (const std::string& name : ReadLines(VYNHW_EXPORTS_LIST)) {
    EXPECT_NE(dlsym(library, name.c_str()), nullptr) << name;
  }
  using GetProductName = int32_t (*)(char*);
  auto get_product_name = reinterpret_cast<GetProductName>(dlsym(library, "LSCHwGetProductName"));
  char product[8] = {};
  EXPECT_EQ(get_product_name(product), 0);
  EXPECT_STREQ(product, "HX-Q731");
  dlclose(library);
}

}  // namespace
