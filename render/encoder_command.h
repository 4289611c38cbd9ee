#pragma once
// The encoder's command line, written by the user with placeholders that a render fills in:
//   {encoder}     the encoder program found beside the game or on the PATH
//   {input_size}  the captured frames' size, WIDTHxHEIGHT
//   {size}        the video's size, WIDTHxHEIGHT (the Render section's resolution)
//   {rate}        the video's frame rate
//   {output}      the file the encoder writes (a temporary name, moved into place at the end)
// The frames arrive on the encoder's standard input as raw BGRA, top row first.
//
// With a clickpack chosen, the finished video and the click track then go through the mux
// command, which writes the video with the track as its audio, both starting at 0:
//   {encoder}, {output} as above
//   {video}       the video the encoder wrote
//   {clicks}      the click track (a WAV file)
//   {duration}    the video's length in seconds: frames written / frame rate
#include <string>

constexpr const char* defaultEncoderCommand =
    "\"{encoder}\" -nostdin -y -loglevel error -f rawvideo -pix_fmt bgra -video_size {input_size} "
    "-framerate {rate} -i - -s {size} -c:v libx264 -preset veryfast -crf 16 -pix_fmt yuv420p \"{output}\"";

// The audio is padded with silence and cut at the video's length, so the video keeps every frame
// whether the track is shorter (it ends after the last input) or longer (the level was left).
constexpr const char* defaultMuxCommand =
    "\"{encoder}\" -nostdin -y -loglevel error -i \"{video}\" -i \"{clicks}\" -map 0:v:0 -map 1:a:0 -c:v copy "
    "-c:a aac -b:a 192k -af apad -t {duration} \"{output}\"";

struct EncoderValues {
  std::string encoder;  // may stay empty when the command does not use {encoder}
  int inputWidth = 0;
  int inputHeight = 0;
  int width = 0;
  int height = 0;
  int rate = 0;
  std::string output;
  std::string video;   // for the mux command
  std::string clicks;  // for the mux command
  std::string duration;
};

// True when the command names {encoder}, which must then be found before expanding.
bool usesEncoderPlaceholder(const std::string& command);

// The command with every placeholder replaced; false and the reason when it holds a "{...}"
// that is not one of the placeholders above, or an unclosed "{".
bool expandEncoderCommand(const std::string& command, const EncoderValues& values, std::string& expanded,
                          std::string& error);
