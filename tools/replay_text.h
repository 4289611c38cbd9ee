#pragma once
// The text form of a replay, to be edited in any text editor (`dump --text`, `from-text`):
//
//   dava-replay text 1                             the first line that is not a comment
//   format qfr                                     the format it was read from
//   name "MyLevel"
//   timing frames                                  or positions
//   frame-interval 0.016666668 0x3C888889          .qfr and .dava: the header floats, exact
//   speed 1 0x3F800000
//   framerate 60                                   GDR: its fields (framerate, exact-header,
//   ...                                            game-version, duration, author, ...)
//   120 press 2                                    one input a line: frame, press or release,
//   130 release 2 x 1234.5 button 2 keys {"a":1}   player; x, another button, another writer's
//                                                  data (keys: GDR 1, block HEX: GDR 2)
//
// A # outside quotes starts a comment; blank lines are skipped; lines may end in CR LF. The text
// holds everything of the document that its writers use, so that a replay read, written as
// text, read back from the text and written in its format again gives the same bytes as a
// conversion of the file to its own format (for the files Dava writes, the file's own bytes).
#include <functional>
#include <string>
#include <string_view>

#include "tools/replay_document.h"

// Writes the document as text through `put`, in pieces.
void writeReplayText(const ReplayDocument& document, const std::function<void(std::string_view)>& put);

// The document that the text says, as loadReplayDocument would have read its file; `path`
// names the text in messages. Throws std::runtime_error ("PATH: line N: reason") for a line
// that says nothing of the form, a value that is not of its kind, or what the format cannot
// hold; for GDR, also when another writer's keys in it would not make a file that reads back.
ReplayDocument readReplayText(const std::string& path, std::string_view text);
