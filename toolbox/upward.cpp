/*
 * Keeps one process-wide list of the upward interfaces: each constructor adds its object, and the
 * start-up check walks the list for those still not installed.
 */
#include "toolbox/upward.h"

#include <cstdio>
#include <cstdlib>

namespace {
// Built on first use: interfaces are registered while static objects are constructed.
std::vector<UpwardInterfaceBase*>& Registry() {
  static std::vector<UpwardInterfaceBase*> all;
  return all;
}
}  // namespace

// The list holds the bare pointer, so the object must outlive every later walk.
UpwardInterfaceBase::UpwardInterfaceBase(const char* name) : name_(name) { Registry().push_back(this); }

const std::vector<UpwardInterfaceBase*>& UpwardInterfaceBase::All() { return Registry(); }

std::vector<const char*> UpwardInterfaceBase::Missing() {
  std::vector<const char*> names;
  for (const UpwardInterfaceBase* i : Registry())
    if (!i->Installed()) names.push_back(i->Name());
  return names;
}

void UpwardInterfaceBase::ReportMissing() const {
  std::fprintf(stderr, "kelvq: the interface %s was called before it was installed\n", name_);
  std::abort();
}
