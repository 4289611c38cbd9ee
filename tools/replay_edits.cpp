#include "tools/replay_edits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "host/game_build.h"
#include "platform/os_memory.h"
#include "tools/edit_timing.h"
#include "tools/input_sequence.h"
#include "tools/player_numbers.h"

namespace {

std::string plural(size_t count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

std::string playerText(bool playerFlag) { return "player " + std::to_string(playerNumberOf(playerFlag)); }

const char* timingName(const ReplayDocument& document) {
  return document.replay.positionMode ? "x position" : "frames";
}

// The earliest and the latest time of the document's inputs (NaN x positions aside), and
// whether their times never go down (with no NaN among them).
struct TimeRange {
  bool any = false;
  double first = 0, last = 0;
  bool inOrder = true;
};
TimeRange timeRange(const ReplayDocument& document) {
  TimeRange range;
  double previous = -INFINITY;
  const auto see = [&](double time) {
    range.inOrder = range.inOrder && time >= previous;
    previous = time;
    if (std::isnan(time)) return;
    range.first = range.any ? std::min(range.first, time) : time;
    range.last = range.any ? std::max(range.last, time) : time;
    range.any = true;
  };
  const bool positions = document.replay.positionMode;
  if (holdsJumpsAlone(document))
    for (const Input& input : document.replay.inputs) see(timeOfJump(input, positions));
  else
    for (InputCursor at(document); !at.atEnd(); at.next()) see(timeOf(at.current(), positions));
  return range;
}

std::string firstText(const ReplayDocument& document) {
  const TimeRange range = timeRange(document);
  return range.any ? "its first input is at " + timeText(range.first, document.replay.positionMode)
                   : "it has no inputs";
}
std::string lastText(const ReplayDocument& document) {
  const TimeRange range = timeRange(document);
  return range.any ? "its last input is at " + timeText(range.last, document.replay.positionMode) : "it has no inputs";
}

// The second replay of a merge or a splice, made to agree with the first: the same timing, and
// the same step a frame (retimed to it when allowed).
void matchTiming(const ReplayDocument& first, ReplayDocument& second, bool retime, EditWarnings& warnings) {
  if (first.replay.positionMode != second.replay.positionMode)
    throw std::runtime_error(first.path + " is timed by " + timingName(first) + " and " + second.path + " by " +
                             timingName(second) + ": the two replays must be timed alike");
  if (sameStep(first.replay, second.replay)) return;
  if (!retime)
    throw std::runtime_error(first.path + " plays at " + rateText(first.replay) + " and " + second.path + " at " +
                             rateText(second.replay) + ": give --retime to retime " + second.path + " to " +
                             rateText(first.replay));
  retimeFrames(second, first.replay.frameInterval, first.replay.speed, warnings);
}

// Whether `base` takes the data of another writer in `other`'s inputs. A base of the bot's own
// formats becomes a GDR document first when `other` holds what only GDR carries (inputs of
// other buttons, inputs' data, deaths), so that a GDR output keeps it. The data of inputs is
// taken when both are of one kind (GDR 1 keys, or GDR 2 blocks under one input tag).
bool takesInputDataOf(ReplayDocument& base, const ReplayDocument& other) {
  if (!isGdr(other.format)) return true;
  if (!isGdr(base.format)) {
    if (other.otherInputs.empty() && other.inputExtras.empty() && other.gdr.deaths.empty()) return true;
    Replay header;
    header.frameInterval = base.replay.frameInterval;
    header.speed = base.replay.speed;
    header.positionMode = base.replay.positionMode;
    header.name = base.replay.name;
    base.gdr = gdrFromReplay(std::move(header), gameBuildVersion).info;
    base.format = other.format;
    base.exactHeader = true;
  }
  const bool sameVersion = (base.format == ReplayFormat::Gdr2) == (other.format == ReplayFormat::Gdr2);
  if (sameVersion && base.inputExtras.empty()) base.gdr.inputTag = other.gdr.inputTag;
  return sameVersion && base.gdr.inputTag == other.gdr.inputTag;
}

void warnOfDroppedData(const InputsBuilder& built, const ReplayDocument& base, const ReplayDocument& other,
                       EditWarnings& warnings) {
  if (built.droppedExtras.empty()) return;
  const std::string why = "the inputs of " + base.path + " hold data of another kind";
  warnings.push_back(other.path + ": " + gdrInputExtrasLoss(built.droppedExtras, other.gdr.inputTag, why.c_str()));
}

// Which player's and button's presses hold at a point of a replay: 1 while held.
struct HeldButtons {
  uint8_t pressed[2][256] = {};
  void see(const SequenceInput& input) { pressed[playerIndex(input.playerFlag)][input.button] = input.pressed; }
  void see(const Input& input) { pressed[playerIndex(input.playerFlag)][gdrJumpButton] = input.pressed; }
};

// Where a button is held just before a join in the part before it and not in the part after it
// (or the other way round), an input at the join, `at`, makes it as the part after it has it, so
// that what follows plays as it was. Each such input goes to `add` and is said, after `prefix`,
// with `firstPlace` and `secondPlace` telling where the two states were seen.
struct JoinPlaces {
  std::string prefix, firstPlace, secondPlace;
};
template <typename Add>
size_t addJoinInputs(const HeldButtons& before, const HeldButtons& after, double at, bool positions,
                     const JoinPlaces& places, Add&& add, EditWarnings& warnings) {
  size_t added = 0;
  for (const bool playerFlag : {true, false}) {
    const int player = playerIndex(playerFlag);
    for (int button = 0; button < 256; ++button) {
      // Jump first: the button of nearly every input.
      const int held = button == 0 ? gdrJumpButton : button == gdrJumpButton ? 0 : button;
      if (before.pressed[player][held] == after.pressed[player][held]) continue;
      const bool press = after.pressed[player][held] != 0;
      float x = static_cast<float>(at);
      add(SequenceInput{positions ? 0 : static_cast<int32_t>(at), positions ? bitsOfFloat(x) : 0u,
                        static_cast<uint8_t>(held), playerFlag, press, nullptr});
      ++added;
      warnings.push_back(places.prefix + playerText(playerFlag) + "'s " +
                         (held == gdrJumpButton ? std::string("jump") : "button " + std::to_string(held)) +
                         (press ? " is not held " : " is held ") + places.firstPlace + " but" +
                         (press ? " is " : " not ") + places.secondPlace + ": a " + (press ? "press" : "release") +
                         " added at " + timeText(at, positions) + ", so that what follows plays as it was");
    }
  }
  return added;
}

// The inputs of `first` before `at`, then those of `second` from `from` on, moved by `by`, with
// the inputs at the join that addJoinInputs adds.
struct JoinCounts {
  size_t first = 0, second = 0, added = 0;
};
JoinCounts joinParts(InputsBuilder& out, const ReplayDocument& first, double at, const ReplayDocument& second,
                     double from, double by, bool keepSecondData, const JoinPlaces& places, EditWarnings& warnings) {
  const bool positions = first.replay.positionMode;
  JoinCounts counts;
  HeldButtons before, after;
  for (InputCursor cursor(first); !cursor.atEnd(); cursor.next()) {
    const SequenceInput input = cursor.current();
    if (!(timeOf(input, positions) < at)) continue;
    out.take(cursor);
    before.see(input);
    ++counts.first;
  }
  for (InputCursor cursor(second); !cursor.atEnd(); cursor.next())
    if (const SequenceInput input = cursor.current(); timeOf(input, positions) < from) after.see(input);
  counts.added = addJoinInputs(
      before, after, at, positions, places, [&](const SequenceInput& input) { out.add(input); }, warnings);
  for (InputCursor cursor(second); !cursor.atEnd(); cursor.next()) {
    if (timeOf(cursor.current(), positions) < from) continue;
    out.take(cursor, by, keepSecondData);
    ++counts.second;
  }
  return counts;
}

// The cut of a document in time order, in its own lists, without a second copy of them: the
// inputs before `from` stay, those up to `to` go, later ones move by `from - to`; what it gives
// is what joinParts gives of the document with itself. No list is written past the place it is
// read from: the inputs added at the join are no more than those of their button that the range
// drops (a button's state changes inside the range only by its inputs there).
JoinCounts cutJumpsInPlace(ReplayDocument& document, double from, double to, const JoinPlaces& places,
                           EditWarnings& warnings);

JoinCounts cutInPlace(ReplayDocument& document, double from, double to, const JoinPlaces& places,
                      EditWarnings& warnings) {
  if (holdsJumpsAlone(document)) return cutJumpsInPlace(document, from, to, places, warnings);
  const bool positions = document.replay.positionMode;
  InPlaceRewrite rewrite{document};
  JoinCounts counts;
  HeldButtons before, after;
  bool joined = false;
  const auto join = [&] {
    counts.added = addJoinInputs(
        before, after, from, positions, places, [&](const SequenceInput& input) { rewrite.write(input, nullptr); },
        warnings);
    joined = true;
  };
  while (!rewrite.atEnd()) {
    std::string* extra;
    SequenceInput input = rewrite.next(extra);
    const double time = timeOf(input, positions);
    if (time < to) after.see(input);
    if (time < from) {
      before.see(input);
      rewrite.write(input, extra);
      ++counts.first;
    } else if (!(time < to)) {
      if (!joined) join();
      moveInput(input, from - to, positions);
      rewrite.write(input, extra);
      ++counts.second;
    }
  }
  if (!joined) join();
  rewrite.finish();
  return counts;
}

// cutInPlace on a document of jump inputs alone: the same pass over its Replay's list.
JoinCounts cutJumpsInPlace(ReplayDocument& document, double from, double to, const JoinPlaces& places,
                           EditWarnings& warnings) {
  const bool positions = document.replay.positionMode;
  std::vector<Input>& inputs = document.replay.inputs;
  JoinCounts counts;
  HeldButtons before, after;
  size_t wrote = 0;
  bool joined = false;
  const auto join = [&] {
    counts.added = addJoinInputs(
        before, after, from, positions, places,
        [&](const SequenceInput& input) {
          Input& added = inputs[wrote++];
          added = makeInput(input.frame, input.pressed, input.playerFlag);
          setFloatFromBits(added.xPosition, input.xBits);
        },
        warnings);
    joined = true;
  };
  const size_t count = inputs.size();
  for (size_t read = 0; read < count; ++read) {
    Input input = inputs[read];
    const double time = timeOfJump(input, positions);
    if (time < to) after.see(input);
    if (time < from) {
      before.see(input);
      inputs[wrote++] = input;
      ++counts.first;
    } else if (!(time < to)) {
      if (!joined) join();
      if (positions) {
        if (!std::isnan(input.xPosition)) input.xPosition += static_cast<float>(from - to);
      } else {
        input.frame = static_cast<int32_t>(input.frame + (from - to));
      }
      inputs[wrote++] = input;
      ++counts.second;
    }
  }
  if (!joined) join();
  inputs.resize(wrote);
  document.replay.framesInOrder = 0;
  return counts;
}

// The splice of `second` into `first` from `at` on, in `first`'s own lists: its inputs before
// `at` stay (moved up over those left out), then come the inputs at the join and `second`'s
// inputs from `at` on. What it gives is what joinParts gives, without a copy of `first`.
JoinCounts spliceJumpsInPlace(ReplayDocument& first, double at, const ReplayDocument& second, const JoinPlaces& places,
                              EditWarnings& warnings);

JoinCounts spliceInPlace(ReplayDocument& first, double at, const ReplayDocument& second, bool keepSecondData,
                         const JoinPlaces& places, EditWarnings& warnings) {
  if (holdsJumpsAlone(first) && holdsJumpsAlone(second)) return spliceJumpsInPlace(first, at, second, places, warnings);
  const bool positions = first.replay.positionMode;
  JoinCounts counts;
  HeldButtons before, after;
  InPlaceRewrite rewrite{first};
  while (!rewrite.atEnd()) {
    std::string* extra;
    const SequenceInput input = rewrite.next(extra);
    if (!(timeOf(input, positions) < at)) continue;
    before.see(input);
    rewrite.write(input, extra);
    ++counts.first;
  }
  rewrite.finish();
  for (InputCursor cursor(second); !cursor.atEnd(); cursor.next())
    if (const SequenceInput input = cursor.current(); timeOf(input, positions) < at) after.see(input);
  InputsBuilder out(first);
  counts.added = addJoinInputs(
      before, after, at, positions, places, [&](const SequenceInput& input) { out.add(input); }, warnings);
  for (InputCursor cursor(second); !cursor.atEnd(); cursor.next()) {
    if (timeOf(cursor.current(), positions) < at) continue;
    out.take(cursor, 0, keepSecondData);
    ++counts.second;
  }
  warnOfDroppedData(out, first, second, warnings);
  out.moveInto(first);
  return counts;
}

// spliceInPlace on two documents of jump inputs alone: the same passes over their Replays' lists.
JoinCounts spliceJumpsInPlace(ReplayDocument& first, double at, const ReplayDocument& second, const JoinPlaces& places,
                              EditWarnings& warnings) {
  const bool positions = first.replay.positionMode;
  std::vector<Input>& inputs = first.replay.inputs;
  const std::vector<Input>& from = second.replay.inputs;
  JoinCounts counts;
  HeldButtons before, after;
  size_t wrote = 0;
  for (const Input& input : inputs) {
    if (!(timeOfJump(input, positions) < at)) continue;
    before.see(input);
    inputs[wrote++] = input;
  }
  counts.first = wrote;
  inputs.resize(wrote);
  size_t later = 0;
  for (const Input& input : from) {
    if (timeOfJump(input, positions) < at)
      after.see(input);
    else
      ++later;
  }
  std::vector<SequenceInput> joins;
  counts.added = addJoinInputs(
      before, after, at, positions, places, [&](const SequenceInput& input) { joins.push_back(input); }, warnings);
  reserveInputs(first.replay, wrote + joins.size() + later, osAdviseFreshBlock);
  for (const SequenceInput& join : joins) {
    inputs.push_back(makeInput(join.frame, join.pressed, join.playerFlag));
    setFloatFromBits(inputs.back().xPosition, join.xBits);
  }
  for (const Input& input : from)
    if (!(timeOfJump(input, positions) < at)) inputs.push_back(input);
  counts.second = later;
  first.replay.framesInOrder = 0;
  return counts;
}

// Inputs of the player whose playerFlag is given (jump and other buttons).
size_t inputsOf(const ReplayDocument& document, bool playerFlag) {
  size_t count = 0;
  for (const Input& input : document.replay.inputs) count += input.playerFlag == playerFlag;
  for (const GdrOtherInput& input : document.otherInputs) count += playerFlagOf(input.playerTwo) == playerFlag;
  return count;
}

void skipToPlayer(InputCursor& cursor, bool playerFlag) {
  while (!cursor.atEnd() && cursor.current().playerFlag != playerFlag) cursor.next();
}

// One player's inputs moved by `by` and merged by time with the other's (the one that came first
// in the replay first at a tie), into new lists.
void shiftJumpsOfPlayer(Replay& replay, double by, bool playerFlag);

void shiftPlayer(ReplayDocument& document, double by, bool playerFlag) {
  const bool positions = document.replay.positionMode;
  if (holdsJumpsAlone(document)) return shiftJumpsOfPlayer(document.replay, by, playerFlag);
  InputsBuilder out(positions, document.replay.inputs.size());
  InputCursor shifted(document), kept(document);
  skipToPlayer(shifted, playerFlag);
  skipToPlayer(kept, !playerFlag);
  while (!shifted.atEnd() || !kept.atEnd()) {
    bool takeShifted = !shifted.atEnd();
    if (takeShifted && !kept.atEnd()) {
      SequenceInput mover = shifted.current();
      moveInput(mover, by, positions);
      const double a = timeOf(mover, positions), b = timeOf(kept.current(), positions);
      takeShifted = a < b || (!(b < a) && shifted.index() < kept.index());
    }
    InputCursor& taken = takeShifted ? shifted : kept;
    out.take(taken, takeShifted ? by : 0);
    taken.next();
    skipToPlayer(taken, takeShifted ? playerFlag : !playerFlag);
  }
  out.moveInto(document);
}

// shiftPlayer on a Replay's list alone (every frame already known to stay in 32 bits). The
// shifted player's inputs, moved, go to a list of their own, each with the number of the other
// player's inputs before it (which gives the tie between the two); the other player's inputs
// move to the end of the list, in their order; then the two are merged into the list from its
// start, which never passes the place the next kept input is read from.
struct ShiftedInput {
  Input input;
  size_t keptBefore;  // the other player's inputs before it in the replay
};

void shiftJumpsOfPlayer(Replay& replay, double by, bool playerFlag) {
  const bool positions = replay.positionMode;
  std::vector<Input>& inputs = replay.inputs;
  const size_t count = inputs.size();
  size_t movers = 0;
  for (const Input& input : inputs) movers += input.playerFlag == playerFlag;
  std::vector<ShiftedInput> shifted;
  shifted.reserve(movers);
  osAdviseFreshBlock(shifted.data(), movers * sizeof(ShiftedInput));
  size_t keptSeen = 0;
  for (Input input : inputs) {
    if (input.playerFlag != playerFlag) {
      ++keptSeen;
      continue;
    }
    if (positions) {
      if (!std::isnan(input.xPosition)) input.xPosition += static_cast<float>(by);
    } else {
      input.frame = static_cast<int32_t>(input.frame + by);
    }
    shifted.push_back({input, keptSeen});
  }
  size_t keptAt = count;
  for (size_t read = count; read-- > 0;)
    if (inputs[read].playerFlag != playerFlag) inputs[--keptAt] = inputs[read];
  size_t wrote = 0, keptTaken = 0;
  for (const ShiftedInput& mover : shifted) {
    const double a = timeOfJump(mover.input, positions);
    // The kept inputs that go first: earlier, or at the same time and earlier in the replay.
    while (keptAt < count) {
      const double b = timeOfJump(inputs[keptAt], positions);
      if (a < b || (!(b < a) && mover.keptBefore <= keptTaken)) break;
      inputs[wrote++] = inputs[keptAt++];
      ++keptTaken;
    }
    inputs[wrote++] = mover.input;
  }
  replay.framesInOrder = 0;
}

// mergePlayers on two documents of jump inputs alone, in `one`'s own list: player one's inputs
// move to the end of the list, in their order (the list grown first where it is too short for
// the result), then the two players are merged into it from its start, which never passes the
// place the next of player one's inputs is read from.
void mergeJumpsInPlace(Replay& one, const Replay& two, size_t ones, size_t twos) {
  const bool positions = one.positionMode;
  std::vector<Input>& inputs = one.inputs;
  const size_t merged = ones + twos, room = std::max(inputs.size(), merged);
  reserveInputs(one, room, osAdviseFreshBlock);
  const size_t count = inputs.size();
  inputs.resize(room);
  size_t oneAt = room;
  for (size_t read = count; read-- > 0;)
    if (inputs[read].playerFlag) inputs[--oneAt] = inputs[read];
  size_t wrote = 0;
  for (const Input& input : two.inputs) {
    if (input.playerFlag) continue;
    const double b = timeOfJump(input, positions);
    // Player one's inputs that go first: all but those later than this one.
    while (oneAt < room && !(b < timeOfJump(inputs[oneAt], positions))) inputs[wrote++] = inputs[oneAt++];
    inputs[wrote++] = input;
  }
  while (oneAt < room) inputs[wrote++] = inputs[oneAt++];
  inputs.resize(merged);
  one.framesInOrder = 0;
}

// The merge of mergePlayers for documents with inputs of other buttons or another writer's
// data, into new lists.
void mergeThroughCursors(ReplayDocument& playerOne, const ReplayDocument& playerTwo, size_t count, bool keepData,
                         EditWarnings& warnings) {
  const bool positions = playerOne.replay.positionMode;
  InputsBuilder out(positions, count);
  InputCursor one(playerOne), two(playerTwo);
  skipToPlayer(one, true);
  skipToPlayer(two, false);
  while (!one.atEnd() || !two.atEnd()) {
    if (one.atEnd() || (!two.atEnd() && timeOf(two.current(), positions) < timeOf(one.current(), positions))) {
      out.take(two, 0, keepData);
      two.next();
      skipToPlayer(two, false);
    } else {
      out.take(one);
      one.next();
      skipToPlayer(one, true);
    }
  }
  warnOfDroppedData(out, playerOne, playerTwo, warnings);
  if (!out.otherInputs.empty()) playerOne.gdr.platformer = playerOne.gdr.platformer || playerTwo.gdr.platformer;
  out.moveInto(playerOne);
}

}  // namespace

std::string mergePlayers(ReplayDocument& playerOne, ReplayDocument& playerTwo, bool retime, EditWarnings& warnings) {
  matchTiming(playerOne, playerTwo, retime, warnings);
  const size_t ones = inputsOf(playerOne, true), twos = inputsOf(playerTwo, false);
  if (ones == 0) throw std::runtime_error(playerOne.path + ": no inputs of player 1 to merge");
  if (twos == 0) throw std::runtime_error(playerTwo.path + ": no inputs of player 2 to merge");
  const bool keepData = takesInputDataOf(playerOne, playerTwo);
  if (holdsJumpsAlone(playerOne) && holdsJumpsAlone(playerTwo))
    mergeJumpsInPlace(playerOne.replay, playerTwo.replay, ones, twos);
  else
    mergeThroughCursors(playerOne, playerTwo, ones + twos, keepData, warnings);
  if (!playerTwo.gdr.deaths.empty())
    warnings.push_back(playerTwo.path + ": its " + plural(playerTwo.gdr.deaths.size(), "death") +
                       " left out: the merged replay keeps those of " + playerOne.path);
  settleDuration(playerOne);
  return "player 1 from " + playerOne.path + " (" + plural(ones, "input") + "), player 2 from " + playerTwo.path +
         " (" + plural(twos, "input") + ")";
}

std::string spliceReplays(ReplayDocument& first, ReplayDocument& second, double at, bool retime,
                          EditWarnings& warnings) {
  at = timeArgument(first, at, "--at");
  matchTiming(first, second, retime, warnings);
  const bool positions = first.replay.positionMode;
  const std::string place = timeText(at, positions);
  const bool keepData = takesInputDataOf(first, second);
  if (const TimeRange range = timeRange(first); !range.any || !(range.first < at))
    throw std::runtime_error(first.path + ": no inputs before " + place + " (" + firstText(first) +
                             "): the splice would be " + second.path + "'s part alone");
  if (const TimeRange range = timeRange(second); !range.any || !(range.last >= at))
    throw std::runtime_error(second.path + ": " + place + " is past the end (" + lastText(second) +
                             "): nothing of it would be spliced in");
  const JoinCounts counts = spliceInPlace(
      first, at, second, keepData, {"", "just before " + place + " in " + first.path, "in " + second.path}, warnings);
  if (!positions) {
    std::vector<int64_t> deaths;
    for (const int64_t death : first.gdr.deaths)
      if (death < at) deaths.push_back(death);
    for (const int64_t death : second.gdr.deaths)
      if (death >= at) deaths.push_back(death);
    first.gdr.deaths = std::move(deaths);
  }
  if (!first.otherInputs.empty()) first.gdr.platformer = first.gdr.platformer || second.gdr.platformer;
  settleDuration(first);
  return first.path + " before " + place + " (" + plural(counts.first, "input") + "), " + second.path + " from it (" +
         plural(counts.second, "input") + ")" +
         (counts.added ? ", " + plural(counts.added, "input") + " added at the join" : "");
}

std::string cutRange(ReplayDocument& document, double from, double to, EditWarnings& warnings) {
  from = timeArgument(document, from, "--from");
  to = timeArgument(document, to, "--to");
  const bool positions = document.replay.positionMode;
  if (!(from < to))
    throw std::runtime_error("--from " + timeText(from, positions) + " --to " + timeText(to, positions) +
                             ": a cut of nothing (the range must end after it begins)");
  const size_t before = inputCount(document);
  const TimeRange range = timeRange(document);
  if (!range.any || range.last < from)
    throw std::runtime_error(document.path + ": " + timeText(from, positions) + " is past the end (" +
                             lastText(document) + "): the cut would change nothing");
  const JoinPlaces places{document.path + ": ", "just before " + timeText(from, positions),
                          "just before " + timeText(to, positions)};
  JoinCounts counts;
  if (range.inOrder) {
    counts = cutInPlace(document, from, to, places, warnings);
  } else {
    InputsBuilder out(positions, document.replay.inputs.size());
    counts = joinParts(out, document, from, document, to, from - to, true, places, warnings);
    out.moveInto(document);
  }
  if (!positions) {
    std::vector<int64_t> deaths;
    for (const int64_t death : document.gdr.deaths)
      if (death < from || death >= to) deaths.push_back(death < from ? death : death - static_cast<int64_t>(to - from));
    document.gdr.deaths = std::move(deaths);
  }
  settleDuration(document);
  const size_t dropped = before - counts.first - counts.second;
  return "cut from " + timeText(from, positions) + " up to " + timeText(to, positions) + ": " +
         plural(dropped, "input") + " dropped, " + plural(counts.second, "later input") + " moved up by " +
         distanceText(to - from, positions) +
         (counts.added ? ", " + plural(counts.added, "input") + " added at the join" : "");
}

std::string shiftInputs(ReplayDocument& document, double by, std::optional<bool> playerFlag) {
  by = timeArgument(document, by, "--by");
  const bool positions = document.replay.positionMode;
  if (by == 0) throw std::runtime_error("--by 0: a shift by nothing would change nothing");
  const std::string whose = playerFlag ? " of " + playerText(*playerFlag) : "";
  const size_t moved = playerFlag ? inputsOf(document, *playerFlag) : inputCount(document);
  if (moved == 0) throw std::runtime_error(document.path + ": no inputs" + whose + " to shift");
  // None that is at frame 0 or after may go before the level's first frame, or past 32 bits:
  // checked before any input moves when one player moves, else as each moves, where it is.
  const auto refuse = [&](const SequenceInput& input, size_t index) {
    throw std::runtime_error(
        document.path + ": a shift by " + distanceText(by, false) + " would move " +
        describeInput(input, index, false) +
        (input.frame + by < 0 ? " before the level's first frame, 0" : " past what a frame can count (32 bits)"));
  };
  const bool jumpsAlone = holdsJumpsAlone(document);
  if (jumpsAlone && (!positions || !playerFlag)) {
    std::vector<Input>& inputs = document.replay.inputs;
    for (size_t i = 0; i < inputs.size(); ++i) {
      Input& input = inputs[i];
      if (playerFlag && input.playerFlag != *playerFlag) continue;
      if (positions) {
        if (!std::isnan(input.xPosition)) input.xPosition += static_cast<float>(by);
        continue;
      }
      const double moved = input.frame + by;
      if (moved < std::numeric_limits<int32_t>::min() || moved > std::numeric_limits<int32_t>::max() ||
          (input.frame >= 0 && moved < 0))
        refuse({input.frame, bitsOfFloat(input.xPosition), static_cast<uint8_t>(gdrJumpButton), input.playerFlag,
                input.pressed, nullptr},
               i);
      if (!playerFlag) input.frame = static_cast<int32_t>(moved);
    }
  }
  for (InputCursor at(document); !jumpsAlone && !at.atEnd() && (!positions || !playerFlag); at.next()) {
    SequenceInput input = at.current();
    if (playerFlag && input.playerFlag != *playerFlag) continue;
    const int32_t was = input.frame;
    if (!moveInput(input, by, positions) || (was >= 0 && input.frame < 0)) {
      input.frame = was;
      refuse(input, at.index());
    }
    if (playerFlag) continue;
    if (at.onOther()) {
      GdrOtherInput& moved = document.otherInputs[at.other];
      moved.frame = input.frame;
      setFloatFromBits(moved.xPosition, input.xBits);
    } else {
      Input& moved = document.replay.inputs[at.jump];
      moved.frame = input.frame;
      setFloatFromBits(moved.xPosition, input.xBits);
    }
  }
  if (playerFlag) shiftPlayer(document, by, *playerFlag);
  if (!playerFlag && !positions)
    for (int64_t& death : document.gdr.deaths) death += static_cast<int64_t>(by);
  settleDuration(document);
  return plural(moved, "input") + whose + " moved by " + distanceText(by, positions);
}

std::string retimeReplay(ReplayDocument& document, double framesPerSecond, EditWarnings& warnings) {
  const float interval = rateStep(static_cast<float>(framesPerSecond));
  if (!std::isfinite(framesPerSecond) || !(framesPerSecond > 0) || !std::isfinite(interval) || !(interval > 0))
    throw std::invalid_argument("--fps: a frame rate is a positive number of frames a second");
  Replay target;
  target.frameInterval = interval;
  target.speed = document.replay.speed;
  if (replayTimingFault(target))
    throw std::invalid_argument("--fps: at the replay's speed, that rate gives no step the bot can time");
  if (sameStep(document.replay, target))
    throw std::runtime_error(document.path + ": already at " + rateText(document.replay) +
                             " (the same step a frame): retiming would change nothing");
  const std::string from = rateText(document.replay);
  retimeFrames(document, interval, target.speed, warnings);
  settleDuration(document);
  return plural(inputCount(document), "input") + " retimed from " + from + " to " + rateText(document.replay) +
         (document.replay.positionMode ? " (positions as they were)" : "");
}
