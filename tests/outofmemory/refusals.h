// Every allocation the program makes, counted, and one of them refused: the C++
// allocations (operator new, which the standard containers use) and the global memory
// blocks under the toolbox's pointers and handles, the program's grown arrays and the
// render kernel's memory. The test's own work between program steps is paused out.
#pragma once

#include <string>

namespace refusals {

enum Kinds : unsigned { kNew = 1, kBlocks = 2, kAll = kNew | kBlocks };

// Counting starts from nothing; the allocation numbered refuseAt (from 1) of the kinds
// given fails, once; 0 refuses none. `paused`: nothing is counted until a Resume.
void Arm(long refuseAt, unsigned kinds = kAll, bool paused = false);
// The first allocation made within the function whose code begins at `entry` (`name`: how
// the symbolizer names it, its start is enough) is refused, whatever its count: a refusal
// that the order of the program's earlier work moves is reached directly. `nth`: the nth
// allocation made within it instead of the first.
void ArmWithin(const void* entry, const char* name, unsigned kinds = kAll, bool paused = false, long nth = 1);
// The same for a function whose address the test cannot take (one of a file's own): the
// nth allocation made with a call of it on the stack, by its name. Slower: every
// allocation's calls are looked at.
void ArmNamed(const char* name, unsigned kinds = kAll, bool paused = false, long nth = 1);
// Counting stops; nothing more is refused.
void Disarm();
// The allocations counted since Arm.
long Seen();
// The allocations made within ArmWithin's function since it was armed (up to the refused one).
long SeenWithin();
// Whether the refusal happened.
bool Fired();
// The allocation refused: the one asked for, or a later one when allocations of the
// platform's were handed on.
long RefusedAt();
// The calls where the last refusal fell, one a line.
std::string Where();

// Neither counted nor refused while one lives (the test posting input, reading state).
class Pause {
 public:
  Pause();
  ~Pause();
  Pause(const Pause&) = delete;
  Pause& operator=(const Pause&) = delete;

 private:
  bool was_;
};

// Counted while one lives, within a Pause or an Arm that began paused: the program's own
// work in a test that is otherwise paused.
class Resume {
 public:
  Resume();
  ~Resume();
  Resume(const Resume&) = delete;
  Resume& operator=(const Resume&) = delete;

 private:
  bool was_;
};

}  // namespace refusals
