#include "files/namedlistrecords.h"

#include <cstring>
#include <vector>

#include "files/blocks.h"
#include "model/namedlists.h"
#include "model/windows.h"

namespace {

constexpr std::int32_t kLightBlockBytes = 82;
constexpr std::int32_t kLightPointsBytes = 48;  // two points of three doubles

std::int16_t WriteShort(std::FILE* stream, std::int16_t value) {
  std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>((value >> 8) & 0xFF)};
  return TransferItems(WriteStream, stream, bytes, 1, 2);
}

std::int16_t ReadShort(std::FILE* stream, std::int16_t* value) {
  std::uint8_t bytes[2];
  std::int16_t err = TransferItems(ReadStream, stream, bytes, 1, 2);
  if (err == 0) *value = static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8));
  return err;
}

bool LinkAmong(std::int16_t link, std::int16_t count) { return link >= -1 && link < count; }

}  // namespace

std::int16_t WriteNamedList(NamedList* list, std::int16_t version, std::int16_t method, std::FILE* stream,
                            NamedItemRoutine item) {
  std::int16_t err = WriteShort(stream, list->firstItem);
  if (!err) err = WriteShort(stream, list->lastItem);
  if (!err) err = WriteShort(stream, list->currentItem);
  for (std::int16_t i = 0; !err && i <= list->lastIndex; ++i) err = item(NamedItemAt(list, i), version, method, stream, WriteStream);
  return err;
}

std::int16_t ReadNamedList(NamedList* list, std::int16_t version, std::int16_t count, std::int16_t method,
                           std::FILE* stream, NamedItemRoutine item) {
  if (count < 0 || list->lastIndex + count >= list->capacity) return kDamagedDataCode;
  std::int16_t first, last, current;
  std::int16_t err = ReadShort(stream, &first);
  if (!err) err = ReadShort(stream, &last);
  if (!err) err = ReadShort(stream, &current);
  if (err) return err;
  if (!LinkAmong(first, count) || !LinkAmong(last, count) || !LinkAmong(current, count)) return kDamagedDataCode;
  // The items are read into a scratch copy first, so that a damaged list leaves the live one alone.
  const auto d = static_cast<std::int16_t>(list->lastIndex + 1);
  std::vector<std::uint8_t> items(static_cast<std::size_t>(count) * static_cast<std::size_t>(list->itemSize));
  for (std::int16_t i = 0; i < count; ++i) {
    std::uint8_t* at = items.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(list->itemSize);
    std::memcpy(at, NamedItemAt(list, static_cast<std::int16_t>(d + i)), static_cast<std::size_t>(list->itemSize));
    err = item(at, version, method, stream, ReadStream);
    if (err) return err;
    auto* header = reinterpret_cast<NamedItemHeader*>(at);
    if (!LinkAmong(header->previous, count) || !LinkAmong(header->next, count)) return kDamagedDataCode;
    header->name[kNamedItemNameLimit] = 0;
    if (header->previous != -1) header->previous = static_cast<std::int16_t>(header->previous + d);
    if (header->next != -1) header->next = static_cast<std::int16_t>(header->next + d);
  }
  if (count > 0)
    std::memcpy(NamedItemAt(list, d), items.data(), items.size());
  list->lastIndex = static_cast<std::int16_t>(list->lastIndex + count);
  if (first != -1) {
    const bool wasEmpty = list->firstItem == -1;
    NamedItemAt(list, static_cast<std::int16_t>(first + d))->previous = list->lastItem;
    if (!wasEmpty && list->lastItem != -1) NamedItemAt(list, list->lastItem)->next = static_cast<std::int16_t>(first + d);
    list->lastItem = static_cast<std::int16_t>(last + d);
    if (wasEmpty) {
      list->currentItem = current == -1 ? -1 : static_cast<std::int16_t>(current + d);
      list->firstItem = static_cast<std::int16_t>(first + d);
    }
  }
  return 0;
}

std::int16_t TransferLightRecord(void* light, std::int16_t, std::int16_t method, std::FILE* stream,
                                 StreamOperation op) {
  auto* bytes = static_cast<std::uint8_t*>(light);
  const std::int32_t rest = kLightItemSize - kLightBlockBytes - kLightPointsBytes;
  std::int16_t err;
  if (op == WriteStream) {
    err = WriteCompressedBlock(method ? method : kPackBytePlanes, 1, kLightBlockBytes, bytes, stream);
  } else {
    std::int32_t elementSize = 0, length = 0;
    void* data = nullptr;
    err = ReadCompressedBlock(&elementSize, &length, &data, stream, 1);
    if (!err && (elementSize != 1 || length < 0)) err = kDamagedDataCode;
    if (!err) std::memcpy(bytes, data, static_cast<std::size_t>(length < kLightBlockBytes ? length : kLightBlockBytes));
  }
  if (!err) err = TransferItems(op, stream, bytes + kLightBlockBytes, 1, kLightPointsBytes);
  if (!err) err = TransferItems(op, stream, bytes + kLightBlockBytes + kLightPointsBytes, 1, static_cast<std::size_t>(rest));
  return err;
}
