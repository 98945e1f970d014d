// How a lower layer reaches code above it: an upward interface, a table of routines
// (a struct of function pointers) declared in the lowest layer that calls it and
// installed once at start-up by the layer above that owns it. A call goes through
// Get(), which in debug and test builds stops the program, naming the interface, when
// nothing installed it. A test program below the shell installs an empty table (each
// routine absent, as with no layer above) or a fake, through InterfaceOverride.
#pragma once

#include <vector>

// The interfaces there are, each with its name, so a start-up check can name one that
// was left uninstalled.
class UpwardInterfaceBase {
 public:
  explicit UpwardInterfaceBase(const char* name);
  UpwardInterfaceBase(const UpwardInterfaceBase&) = delete;
  UpwardInterfaceBase& operator=(const UpwardInterfaceBase&) = delete;

  const char* Name() const { return name_; }
  bool Installed() const { return installed_; }
  // Installs the empty table: every routine absent.
  virtual void InstallEmpty() = 0;
  // Forgets the table, as before start-up.
  virtual void Uninstall() = 0;

  static const std::vector<UpwardInterfaceBase*>& All();
  // The names of the interfaces nothing installed.
  static std::vector<const char*> Missing();

 protected:
  // Stops the program with the interface's name (debug and test builds).
  [[noreturn]] void ReportMissing() const;
  const char* name_;
  bool installed_ = false;
};

template <class Table>
class UpwardInterface final : public UpwardInterfaceBase {
 public:
  explicit UpwardInterface(const char* name) : UpwardInterfaceBase(name) {}

  void Install(const Table& table) {
    table_ = table;
    installed_ = true;
  }
  void InstallEmpty() override { Install(Table{}); }
  void Uninstall() override {
    table_ = Table{};
    installed_ = false;
  }

  const Table& Get() const {
#ifndef NDEBUG
    if (!installed_) ReportMissing();
#endif
    return table_;
  }
  const Table* operator->() const { return &Get(); }

 private:
  template <class>
  friend class InterfaceOverride;
  Table table_{};
};

// A test's fake of one interface for the scope of the test; the table before it (and
// whether one was installed) comes back when it ends.
template <class Table>
class InterfaceOverride {
 public:
  InterfaceOverride(UpwardInterface<Table>& target, const Table& fake)
      : target_(target), saved_(target.table_), wasInstalled_(target.Installed()) {
    target_.Install(fake);
  }
  ~InterfaceOverride() {
    if (wasInstalled_)
      target_.Install(saved_);
    else
      target_.Uninstall();
  }
  InterfaceOverride(const InterfaceOverride&) = delete;
  InterfaceOverride& operator=(const InterfaceOverride&) = delete;

 private:
  UpwardInterface<Table>& target_;
  Table saved_;
  bool wasInstalled_;
};
