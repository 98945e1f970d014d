// Operation names of the undo journal and the Edit menu's Undo and Redo texts.
//
// Each window keeps six name bytes, indexes into the operation-name list (0 =
// no name): [0] previous undo name, [1] undo name (or the armed tool's
// proposal), [2] redo name, [3] previous redo name, [4] pending flag (1 while
// [1] holds a proposal no step carries yet), [5] the undo name saved when the
// proposal was made. Every journal step carries [1], [0], [2], [3].
#pragma once

#include <cstdint>

constexpr int kPreviousUndoName = 0;
constexpr int kUndoName = 1;
constexpr int kRedoName = 2;
constexpr int kPreviousRedoName = 3;
constexpr int kNamePending = 4;
constexpr int kSavedUndoName = 5;
constexpr int kUndoNameByteCount = 6;

constexpr std::int16_t kOperationNames = 256;       // modeling windows
constexpr std::int16_t kOtherOperationNames = 257;  // other window kinds (not among the resources)
constexpr std::int16_t kLineNames = 258;
constexpr std::int16_t kOtherLineNames = 259;

// The Edit menu and its items.
constexpr std::int16_t kEditMenu = 130;
constexpr std::int16_t kEditUndo = 1;
constexpr std::int16_t kEditRedo = 2;
constexpr std::int16_t kEditRedoAll = 3;
constexpr std::int16_t kEditReplay = 4;
constexpr std::int16_t kEditResetUndo = 5;
constexpr std::int16_t kEditSelectPrevious = 15;

// The name indexes the Undo and Redo items show now; -1 forces a rebuild.
extern std::int16_t gUndoMenuShown;
extern std::int16_t gRedoMenuShown;

// The operation name of a tool id under the current tool options; -n stands for n.
std::uint8_t UndoNameForTool(std::int16_t toolId);
void SetUndoNameForTool(std::int16_t window, std::int16_t toolId);
void SetUndoMenuText(std::int16_t window, std::int16_t nameIndex);
void SetRedoMenuText(std::int16_t window, std::int16_t nameIndex);
// lineKind: 1 vector line, 2 smooth line, 3 stream line, 4 arc, 5 arc centre.
void SetUndoMenuTextForLine(std::int16_t window, std::int16_t lineKind);
void RefreshUndoMenuText(std::int16_t window);
// Enables or disables one item of the Edit menu.
void EnableEditItem(std::int16_t item, bool enable);
