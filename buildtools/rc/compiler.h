// Resource scripts compiled into resources: (type, name, bytes).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "images.h"

namespace rc {

// A type or a name: a 16-bit number, or a string when isString is set.
struct ResourceKey {
  bool isString = false;
  std::uint16_t id = 0;
  std::string text;

  std::string Upper() const;  // how lookups compare it
  std::string Display() const;
  bool operator<(const ResourceKey& o) const;
};

struct Resource {
  ResourceKey type;
  ResourceKey name;
  Bytes data;
  std::string file;  // where it is defined
  int line = 0;

  std::string Where() const { return file + ":" + std::to_string(line); }
};

class ResourceSet {
 public:
  // Adds the resources of one script; throws Error with file:line on any fault.
  void CompileScript(const std::filesystem::path& script, const std::vector<std::filesystem::path>& includeDirs);
  void CompileText(const std::string& fileName, const std::string& text, const std::filesystem::path& scriptDir,
                   const std::vector<std::filesystem::path>& includeDirs);

  void Add(Resource r);  // throws on a duplicate type and name
  const std::vector<Resource>& resources() const { return resources_; }
  // Resources ordered by type, then name.
  std::vector<Resource> Sorted() const;

 private:
  std::vector<Resource> resources_;
};

// The C++ source that holds the table and registers it at static initialisation.
std::string GenerateTable(const std::vector<Resource>& resources, const std::vector<std::string>& scripts);

}  // namespace rc
