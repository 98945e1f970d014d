/*
 * Runs Type 1 charstrings and turns what they draw into outlines. RunCharString hands the bytes to
 * Run, where numbers go onto gOperandStack and operators take them off and append path records to
 * the font's shared array; a glyph's records must form one unbroken run there. Subroutines recurse
 * through CallSubr with a fresh Level but the same stacks and CharStringState, so nesting depth
 * and flex progress carry across calls. FlattenType1Glyph later walks a glyph's finished run, adds
 * up its offsets and writes points to the glyph outline store. Because the stacks are globals, two
 * interpretations cannot run side by side.
 */
#include "text/fonts/charstrings.h"

#include <limits>

#include "base/errors.h"
#include "model/arrays.h"
#include "text/fonts/glyphstore.h"

// top is the index of the newest value, so -1 means empty. The auxiliary stack carries the
// arguments of callothersubr over to the pops that follow it.
OperandStack gOperandStack = {{}, -1};
OperandStack gAuxiliaryStack = {{}, -1};

namespace {

constexpr std::int32_t kPathChunk = 200;
constexpr std::int32_t kPathMemoryPart = 1300;

// One level of interpretation: the operands this level fetched last (what pop
// pushes when the auxiliary stack is empty).
struct Level {
  Type1FontRecord* font;
  const char* text;
  std::int32_t textSize;
  std::int16_t glyph;
  CharStringState* state;
  // Starts at 0 in every subroutine call, because CallSubr builds a new Level.
  std::int32_t lastFetched = 0;

  // Takes the oldest operand, at the bottom of the stack, so path operators read their operands in
  // the order the charstring wrote them. Pop takes the newest, as div, callsubr and callothersubr
  // need.
  std::int16_t Shift(std::int32_t* v) {
    if (ShiftOperand(&gOperandStack, v)) return kCharStringMalformed;
    lastFetched = *v;
    return 0;
  }
  std::int16_t Pop(std::int32_t* v) {
    if (PopOperand(&gOperandStack, v)) return kCharStringMalformed;
    lastFetched = *v;
    return 0;
  }
  // Fails at the first missing operand; those already fetched are gone from the stack by then.
  std::int16_t Shift(std::int32_t* values, int n) {
    for (int i = 0; i < n; ++i)
      if (std::int16_t err = Shift(&values[i])) return err;
    return 0;
  }
  std::int16_t Record(std::int32_t x, std::int32_t y, std::int16_t kind) {
    return AddType1PathRecord(font, glyph, x, y, kind);
  }
};

// Sums of operands are worked in 64 bits: one that leaves 32 bits is no coordinate, and
// the charstring is malformed.
std::int16_t RecordSum(Type1FontRecord* font, std::int16_t glyph, std::int64_t x, std::int64_t y,
                       std::int16_t kind) {
  constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
  // Checked before the casts below, which would otherwise fold an oversized sum into a wrong
  // coordinate.
  if (x < low || x > high || y < low || y > high) return kCharStringMalformed;
  return AddType1PathRecord(font, glyph, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), kind);
}

// hsbw and sbw: the glyph's metrics, and its side-bearing point as a record.
std::int16_t SideBearing(Level& level, std::int32_t sbx, std::int32_t sby, std::int32_t wx, std::int32_t wy) {
  Type1GlyphRecord& g = level.font->glyphs[level.glyph];
  g.sbx = static_cast<std::int16_t>(sbx);
  g.sby = static_cast<std::int16_t>(sby);
  g.wx = static_cast<std::int16_t>(wx);
  g.wy = static_cast<std::int16_t>(wy);
  return level.Record(sbx, sby, kPathSideBearing);
}

// Outside flex a move becomes a move record. Inside it nothing may start a new contour, so the
// moves are recorded as curve points instead.
std::int16_t Move(Level& level, std::int32_t dx, std::int32_t dy) {
  CharStringState& s = *level.state;
  if (!s.flexMode) return level.Record(dx, dy, kPathMove);
  // Flex: the first move is the reference point, the next six the two curves' points.
  std::int16_t err = 0;
  if (s.flexCount == 0) {
    s.flexDx = dx;
    s.flexDy = dy;
  } else if (s.flexCount == 1) {
    // Curve records are relative to the point before them, and the reference point gets no record
    // of its own, so its offset is folded into the first curve point. Reference (10, 0) followed
    // by (-5, 3) gives one record (5, 3).
    err = RecordSum(level.font, level.glyph, std::int64_t{s.flexDx} + dx, std::int64_t{s.flexDy} + dy, kPathCurve);
  } else {
    err = level.Record(dx, dy, kPathCurve);
  }
  // Stops at the maximum: a wrap back to 0 would make a later move count as a reference point
  // again.
  if (s.flexCount < std::numeric_limits<std::int16_t>::max()) ++s.flexCount;
  return err;
}

// Appends the source glyph's run to the target's. Only the first record is displaced: the offsets
// after it are relative and follow along. The count is read once, so the loop ends even when
// source and target are the same glyph.
std::int16_t CopyRecords(Type1FontRecord* font, std::int16_t glyph, std::int16_t source, std::int64_t dx,
                         std::int64_t dy) {
  const std::int32_t first = font->glyphs[source].firstPath;
  const std::int32_t count = font->glyphs[source].pathCount;
  if (first < 0) return 0;
  for (std::int32_t k = 0; k < count; ++k) {
    // By index: the buffer may move while it grows.
    const Type1PathRecord r = font->paths[first + k];
    if (std::int16_t err = RecordSum(font, glyph, k == 0 ? r.x + dx : r.x, k == 0 ? r.y + dy : r.y, r.kind))
      return err;
  }
  return 0;
}

// Builds an accented glyph from two others: operands are the accent's side bearing, its x and y
// offset, and the codes of base and accent. If a code has no glyph, nothing is added and no error
// is returned.
std::int16_t Seac(Level& level) {
  std::int32_t v[5];
  if (std::int16_t err = level.Shift(v, 5)) return err;
  const std::int32_t asb = v[0], adx = v[1], ady = v[2];
  Type1FontRecord* font = level.font;
  const std::int16_t base = SeacGlyphOfCode(font, v[3]);
  const std::int16_t accent = SeacGlyphOfCode(font, v[4]);
  if (base < 0 || accent < 0) return 0;
  // Components first, so that the accented glyph's records stay in one run.
  if (std::int16_t err = InterpretPendingType1Glyph(font, base, &level.state->depth)) return err;
  if (std::int16_t err = InterpretPendingType1Glyph(font, accent, &level.state->depth)) return err;
  Type1GlyphRecord* g = &font->glyphs[level.glyph];
  // Interpreting the components may have appended records behind this glyph's own, and a run can
  // only grow at the end of the array. With its side-bearing record at 100 and components at 101
  // to 140, lastPath is 140, so the record is added again at 141 and the run restarts there.
  if (g->firstPath >= 0 && g->firstPath + g->pathCount - 1 != font->lastPath) {
    const std::int32_t first = g->firstPath, count = g->pathCount;
    g->firstPath = -1;
    g->pathCount = 0;
    for (std::int32_t k = 0; k < count; ++k) {
      const Type1PathRecord r = font->paths[first + k];
      if (std::int16_t err = AddType1PathRecord(font, level.glyph, r.x, r.y, r.kind)) return err;
    }
  }
  const Type1GlyphRecord b = font->glyphs[base];
  const Type1GlyphRecord a = font->glyphs[accent];
  g = &font->glyphs[level.glyph];
  g->sbx = static_cast<std::int16_t>(asb);
  g->sby = b.sby;
  if (std::int16_t err = CopyRecords(font, level.glyph, base, 0, 0)) return err;
  // With asb 50, adx 200 and a base side bearing of 40, the shift is 190. An accent whose first
  // record is a side bearing at x 50 then starts at 240, which is the base's side bearing plus
  // adx.
  return CopyRecords(font, level.glyph, accent, std::int64_t{b.sbx} + adx - asb, std::int64_t{b.sby} + ady - a.sby);
}

std::int16_t Run(Level& level, const std::uint8_t* bytes, std::int32_t length);

std::int16_t CallSubr(Level& level) {
  std::int32_t index;
  if (std::int16_t err = level.Pop(&index)) return err;
  Type1FontRecord* font = level.font;
  // An index outside the table is skipped without an error; the operand has been consumed all the
  // same.
  if (index < 0 || index >= font->subrCount || !font->subrs) return 0;
  const Type1SubrEntry& e = font->subrs[index];
  // The length is compared with what remains after the offset, since adding offset and length
  // could overflow.
  if (e.offset > 0 && e.length > 0 && e.offset <= level.textSize && e.length <= level.textSize - e.offset) {
    Level inner{font, level.text, level.textSize, level.glyph, level.state};
    if (std::int16_t err = Run(inner, reinterpret_cast<const std::uint8_t*>(level.text) + e.offset, e.length))
      return err;
  }
  // Flex mode starts only after the subroutine's body has run, so moves inside that body are still
  // ordinary ones. It lasts until setcurrentpoint.
  if (font->standardFlex && index == 1) {
    level.state->flexMode = 1;
    level.state->flexCount = 0;
  }
  return 0;
}

// No PostScript procedure is run; its arguments are only moved to the auxiliary stack. For the
// operands 5 1 3, number is 3, n is 1 and 5 is moved, so the next pop puts 5 back for a callsubr.
// Moving reverses the order, and popping reverses it again.
std::int16_t CallOtherSubr(Level& level) {
  std::int32_t number, n;
  if (std::int16_t err = level.Pop(&number)) return err;
  if (std::int16_t err = level.Pop(&n)) return err;
  if (n < 0) return kCharStringMalformed;
  for (std::int32_t i = 0; i < n; ++i) {
    std::int32_t value;
    if (std::int16_t err = level.Pop(&value)) return err;
    if (PushOperand(&gAuxiliaryStack, value)) return kCharStringMalformed;
  }
  return 0;
}

std::int16_t Escape(Level& level, std::uint8_t op, bool* afterOtherSubr) {
  std::int32_t v[6];
  switch (op) {
    case 1:  // vstem3
    case 2:  // hstem3
      // Hints draw nothing, but their operands must leave the stack, or the next path operator
      // would shift them as its own.
      return level.Shift(v, 6);
    case 6:
      return Seac(level);
    case 7:  // sbw
      if (std::int16_t err = level.Shift(v, 4)) return err;
      return SideBearing(level, v[0], v[1], v[2], v[3]);
    case 12: {  // div
      std::int32_t a, b;
      // The divisor was pushed last and so comes off first.
      if (std::int16_t err = level.Pop(&b)) return err;
      if (std::int16_t err = level.Pop(&a)) return err;
      std::int32_t q = 0;
      // Division by zero yields 0. The smallest 32-bit value divided by -1 does not fit in 32
      // bits, so it is left as it is.
      if (b != 0) q = (a == std::numeric_limits<std::int32_t>::min() && b == -1) ? a : a / b;
      return PushOperand(&gOperandStack, q) ? kCharStringMalformed : 0;
    }
    case 16:
      *afterOtherSubr = true;
      return CallOtherSubr(level);
    case 17: {  // pop
      std::int32_t value;
      // With no argument waiting, the operand this level fetched last stands in. After a
      // callothersubr with n = 0 that is n itself, so 0 is pushed.
      if (PopOperand(&gAuxiliaryStack, &value)) value = level.lastFetched;
      return PushOperand(&gOperandStack, value) ? kCharStringMalformed : 0;
    }
    case 33:  // setcurrentpoint
      level.state->flexMode = 0;
      // The coordinates are dropped, because the recorded offsets already lead to the current
      // point.
      return level.Shift(v, 2);
    default:
      return 0;
  }
}

std::int16_t Operator(Level& level, std::uint8_t op) {
  std::int32_t v[6];
  switch (op) {
    case 1:  // hstem
    case 3:  // vstem
      return level.Shift(v, 2);
    case 4:  // vmoveto
      if (std::int16_t err = level.Shift(v, 1)) return err;
      return Move(level, 0, v[0]);
    case 5:  // rlineto
      if (std::int16_t err = level.Shift(v, 2)) return err;
      return level.Record(v[0], v[1], kPathLine);
    case 6:  // hlineto
      if (std::int16_t err = level.Shift(v, 1)) return err;
      return level.Record(v[0], 0, kPathLine);
    case 7:  // vlineto
      if (std::int16_t err = level.Shift(v, 1)) return err;
      return level.Record(0, v[0], kPathLine);
    case 8: {  // rrcurveto
      if (std::int16_t err = level.Shift(v, 6)) return err;
      // Each pair is relative to the point before it, and FlattenType1Glyph accepts a curve only
      // as three curve records in a row.
      std::int16_t err = level.Record(v[0], v[1], kPathCurve);
      if (!err) err = level.Record(v[2], v[3], kPathCurve);
      if (!err) err = level.Record(v[4], v[5], kPathCurve);
      return err;
    }
    case 9:  // closepath
      return level.Record(0, 0, kPathClose);
    case 10:
      return CallSubr(level);
    case 13:  // hsbw
      if (std::int16_t err = level.Shift(v, 2)) return err;
      return SideBearing(level, v[0], 0, v[1], 0);
    case 21:  // rmoveto
      if (std::int16_t err = level.Shift(v, 2)) return err;
      return Move(level, v[0], v[1]);
    case 22:  // hmoveto
      if (std::int16_t err = level.Shift(v, 1)) return err;
      return Move(level, v[0], 0);
    case 30: {  // vhcurveto
      if (std::int16_t err = level.Shift(v, 4)) return err;
      // The first tangent is vertical and the last horizontal, so the two zero offsets are not
      // among the operands; hvcurveto mirrors this.
      std::int16_t err = level.Record(0, v[0], kPathCurve);
      if (!err) err = level.Record(v[1], v[2], kPathCurve);
      if (!err) err = level.Record(v[3], 0, kPathCurve);
      return err;
    }
    case 31: {  // hvcurveto
      if (std::int16_t err = level.Shift(v, 4)) return err;
      std::int16_t err = level.Record(v[0], 0, kPathCurve);
      if (!err) err = level.Record(v[1], v[2], kPathCurve);
      if (!err) err = level.Record(0, v[3], kPathCurve);
      return err;
    }
    default:  // return, endchar and unknown codes
      return 0;
  }
}

std::int16_t Run(Level& level, const std::uint8_t* bytes, std::int32_t length) {
  CharStringState& s = *level.state;
  // Every way out of this function must undo this increment, since the counter is shared by all
  // levels of the run.
  if (++s.depth > kCharStringNesting) {
    --s.depth;
    return kCharStringTooDeep;
  }
  std::int16_t err = 0;
  bool afterOtherSubr = false;
  std::int32_t i = 0;
  while (!err && i < length) {
    const std::uint8_t v = bytes[i];
    // The flag stays set through a row of pops, so each can take its argument. The first other
    // byte discards what is left, keeping it from a later pop.
    if (afterOtherSubr && !(v == 12 && i + 1 < length && bytes[i + 1] == 17)) {
      ClearOperandStack(&gAuxiliaryStack);
      afterOtherSubr = false;
    }
    if (v >= 32) {
      std::int32_t value;
      if (v <= 246) {
        // One byte covers -107 (byte 32) to 107 (byte 246).
        value = v - 139;
        i += 1;
      } else if (v <= 254) {
        if (i + 1 >= length) {
          err = kCharStringMalformed;
          break;
        }
        const std::int32_t w = bytes[i + 1];
        // Two bytes continue where one ends: 247, 0 is 108 and 250, 255 is 1131; 251, 0 is -108
        // and 254, 255 is -1131.
        value = v <= 250 ? (v - 247) * 256 + w + 108 : -(v - 251) * 256 - w - 108;
        i += 2;
      } else {
        if (length - i < 5) {
          err = kCharStringMalformed;
          break;
        }
        // Big-endian, and assembled unsigned so that a high first byte is not shifted into a sign
        // bit.
        const std::uint32_t u = static_cast<std::uint32_t>(bytes[i + 1]) << 24 |
                                static_cast<std::uint32_t>(bytes[i + 2]) << 16 |
                                static_cast<std::uint32_t>(bytes[i + 3]) << 8 | bytes[i + 4];
        value = static_cast<std::int32_t>(u);
        i += 5;
      }
      if (PushOperand(&gOperandStack, value)) err = kCharStringMalformed;
      continue;
    }
    if (v == 12) {
      if (i + 1 >= length) {
        err = kCharStringMalformed;
        break;
      }
      const std::uint8_t op = bytes[i + 1];
      i += 2;
      bool mark = false;
      err = Escape(level, op, &mark);
      if (mark) afterOtherSubr = true;
      continue;
    }
    i += 1;
    err = Operator(level, v);
  }
  --s.depth;
  return err;
}

}  // namespace

std::int16_t PushOperand(OperandStack* stack, std::int32_t value) {
  if (stack->top >= kOperandStackSize - 1) return -1;
  stack->values[++stack->top] = value;
  return 0;
}

std::int16_t PopOperand(OperandStack* stack, std::int32_t* value) {
  if (stack->top < 0) return -1;
  *value = stack->values[stack->top--];
  return 0;
}

// Moves the remaining values down one place, so their order is kept. On an empty stack the output
// is left untouched, as in PopOperand.
std::int16_t ShiftOperand(OperandStack* stack, std::int32_t* value) {
  if (stack->top < 0) return -1;
  *value = stack->values[0];
  for (std::int16_t k = 0; k < stack->top; ++k) stack->values[k] = stack->values[k + 1];
  --stack->top;
  return 0;
}

// Removes the n oldest values: dropping 2 from 5, 6, 7 leaves 7 with top 0. Asking for more than
// there are changes nothing and returns -1.
std::int16_t DropOperands(OperandStack* stack, std::int16_t n) {
  if (n < 0 || stack->top + 1 < n) return -1;
  for (std::int16_t k = 0; k + n <= stack->top; ++k) stack->values[k] = stack->values[k + n];
  stack->top = static_cast<std::int16_t>(stack->top - n);
  return 0;
}

void ClearOperandStack(OperandStack* stack) { stack->top = -1; }

// Appends at the end of the shared array. Between two records of one glyph no other glyph may add
// any, because only firstPath and pathCount describe the run; Seac moves its records for this
// reason.
std::int16_t AddType1PathRecord(Type1FontRecord* font, std::int16_t glyph, std::int32_t x, std::int32_t y,
                                std::int16_t kind) {
  Type1GlyphRecord& g = font->glyphs[glyph];
  if (g.pathCount >= std::numeric_limits<std::int16_t>::max() ||
      font->lastPath >= std::numeric_limits<std::int32_t>::max() - 1)
    return kCharStringMalformed;
  const std::int32_t index = font->lastPath + 1;
  if (EnsureArrayCapacity(&font->paths, &font->pathCapacity, sizeof(Type1PathRecord), index + 1, kPathChunk)) {
    ReportMemoryError(kPathMemoryPart, index + 1);
    return kCharStringNoMemory;
  }
  // Advanced only once there is room, so a failed allocation leaves the font's records and counts
  // as they were.
  font->lastPath = index;
  font->paths[index] = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), kind};
  if (g.firstPath < 0) g.firstPath = index;
  ++g.pathCount;
  return 0;
}

std::int16_t RunCharString(Type1FontRecord* font, const char* fileText, std::int32_t textSize,
                           const std::uint8_t* bytes, std::int32_t length, std::int16_t glyph,
                           CharStringState* state) {
  // The state is not checked and must not be null. A length of 0 is accepted and adds no records.
  if (!font || !font->glyphs || glyph < 0 || glyph >= font->glyphCount || !bytes || length < 0)
    return kCharStringMalformed;
  Level level{font, fileText, textSize, glyph, state};
  return Run(level, bytes, length);
}

// Replaces the contents of the outline store. Returns -1 for a code without a glyph, but 0 with an
// empty outline for a glyph without records.
std::int16_t FlattenType1Glyph(const Type1FontRecord* font, std::uint8_t code, std::int16_t steps) {
  gGlyphOutlineTop = -1;
  if (!font || !font->glyphs) return -1;
  const std::int16_t index = font->codeToGlyph[code];
  if (index < 0 || index >= font->glyphCount) return -1;
  const Type1GlyphRecord& g = font->glyphs[index];
  if (steps < 0) steps = 0;
  if (steps > kMaxCurveSteps) steps = kMaxCurveSteps;
  if (g.firstPath < 0 || g.pathCount <= 0) return 0;
  if (g.firstPath + g.pathCount - 1 > font->lastPath) return -1;
  if (ReserveGlyphOutline(static_cast<std::int16_t>(g.pathCount < 32767 ? g.pathCount + 1 : 32767))) {
    gGlyphOutlineTop = -1;
    return 0;
  }
  const Type1PathRecord* r = font->paths + g.firstPath;
  const std::int32_t count = g.pathCount;
  float cx = 0, cy = 0;
  std::int32_t contourStart = -1;  // store index of the contour's first point
  bool skipping = false;           // a broken curve ended the contour
  auto append = [&](float x, float y, std::uint8_t kind) {
    if (ReserveGlyphOutline(1)) return false;
    AppendGlyphPoint(x, y, kind);
    return true;
  };
  for (std::int32_t i = 0; i < count; ++i) {
    switch (r[i].kind) {
      case kPathMove:
        skipping = false;
        cx += r[i].x;
        cy += r[i].y;
        if (!append(cx, cy, kGlyphMoveTo)) return -1;
        contourStart = gGlyphOutlineTop;
        break;
      case kPathLine:
        cx += r[i].x;
        cy += r[i].y;
        if (!skipping && !append(cx, cy, kGlyphLineTo)) return -1;
        break;
      case kPathCurve: {
        // A curve needs three records in a row: with 7 records, one starting at index 5 is
        // incomplete.
        if (i + 2 >= count || r[i + 1].kind != kPathCurve || r[i + 2].kind != kPathCurve) {
          // The contour ends here; its offsets still move the current point.
          skipping = true;
          cx += r[i].x;
          cy += r[i].y;
          break;
        }
        const double p0x = cx, p0y = cy;
        const double p1x = p0x + r[i].x, p1y = p0y + r[i].y;
        const double p2x = p1x + r[i + 1].x, p2y = p1y + r[i + 1].y;
        const double p3x = p2x + r[i + 2].x, p3y = p2y + r[i + 2].y;
        i += 2;
        cx = static_cast<float>(p3x);
        cy = static_cast<float>(p3y);
        // The current point has already moved, so the next contour still starts in the right
        // place.
        if (skipping) break;
        if (ReserveGlyphOutline(static_cast<std::int16_t>(steps + 2))) return -1;
        const std::int16_t samples = steps == 0 ? 1 : static_cast<std::int16_t>(steps + 1);
        for (std::int16_t k = 0; k < samples; ++k) {
          // With 0 steps a curve becomes its midpoint alone, without its end point. With 4 steps
          // there are five samples, at t = 0, 0.25, 0.5, 0.75 and 1, the first repeating the
          // current point.
          const double t = steps == 0 ? 0.5 : static_cast<double>(k) / steps;
          const double u = 1 - t;
          const double b0 = u * u * u, b1 = 3 * t * u * u, b2 = 3 * t * t * u, b3 = t * t * t;
          // The last sample takes the end point itself, so rounding in the weights cannot open a
          // gap before the next segment.
          const double x = k == steps && steps != 0 ? p3x : b0 * p0x + b1 * p1x + b2 * p2x + b3 * p3x;
          const double y = k == steps && steps != 0 ? p3y : b0 * p0y + b1 * p1y + b2 * p2y + b3 * p3y;
          AppendGlyphPoint(static_cast<float>(x), static_cast<float>(y), kGlyphLineTo);
        }
        break;
      }
      case kPathClose:
        if (!skipping && contourStart >= 0 && contourStart <= gGlyphOutlineTop) {
          // Copied first, since reserving room may move the store. The current point stays where
          // the last segment ended, and the next move is relative to that, not to the contour's
          // start.
          const GlyphOutlinePoint first = gGlyphOutline[contourStart];
          if (!append(first.x, first.y, kGlyphLineTo)) return -1;
        }
        break;
      case kPathSideBearing:
        // Set, not added: this record is absolute. That lets the accent copied by Seac start from
        // its own position, wherever the base ended.
        cx = r[i].x;
        cy = r[i].y;
        break;
      default:
        break;
    }
  }
  return 0;
}
