// Field work the two mapping dialogs with a preview share (Texture Map Controls and
// Decals): the "%" signs and field widths of parametric mappings, a typed origin,
// rotation, size or solid size read in its kind's form, and sizes converted between
// lengths and angles when the mapping kind changes.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "model/journalmark.h"
#include "toolbox/types.h"

struct ObjectRecord;
struct TextureMapping;

// Shows (parametric) or parks the "%" items and narrows or widens the two size fields.
void ShowMappingPercentItems(DialogPtr dialog, std::initializer_list<std::int16_t> percents, std::int16_t focus,
                             bool parametric);

// A value field as read: where it goes, the value, and how it is shown again.
struct MappingFieldRead {
  double* target = nullptr;  // null: the field holds nothing for this kind
  double value = 0;
  std::int16_t shownKind = 0;
  double shownFactor = 1;
};
// Reads an origin (4-6), rotation (10-12), size (16, 20) or solid size (52) field of the
// mapping with the toolkit's messages naming name. The toolkit's answer (kFieldStored
// when read); read.target stays null for a field the kind leaves empty.
std::int16_t ReadMappingValueField(DialogPtr dialog, TextureMapping* mapping, std::int16_t field, const char* name,
                                   MappingFieldRead* read);

// The sizes of a mapping that went from kind from to its present kind, turned between
// lengths and angles over the preview box's span (ScaleByPreviewSpan).
void ConvertMappingSizeUnits(TextureMapping* mapping, std::int16_t from);

// The square at the item's top left corner with its shorter side.
Rect SquareItemRect(const Rect& item);

// The mapping's frame box and the object's world box, which the previews and size
// conversions read.
void ComputeMappingBoxes(std::int16_t window, const ObjectRecord* object, const TextureMapping* mapping);
// Both size fields of the mapping.
void ShowMappingSizes(DialogPtr dialog, const TextureMapping* mapping);
// Enables or greys "Parametric" in the kind pop-up of the dialog's slot.
void EnableParametricKind(DialogPtr dialog, std::int16_t slot, bool allowed);
// Ends the dialog's own undo step, recorded after the mark: dropped after OK; otherwise
// undone, with the project's modified mark cleared again when it was clear at the opening.
// Either way Undo and Redo read and do what they did at the mark.
void EndMappingDialogStep(const JournalMark& mark, bool ok, std::int16_t modifiedAtOpening);
