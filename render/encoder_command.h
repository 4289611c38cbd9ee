#pragma once
// The encoder's command line, written by the user with placeholders that a render fills in:
//   {encoder}     the encoder program found beside the game or on the PATH
//   {input_size}  the captured frames' size, WIDTHxHEIGHT
//   {size}        the video's size, WIDTHxHEIGHT (the Render section's resolution)
//   {rate}        the video's frame rate
//   {output}      the file the encoder writes (a temporary name, moved into place at the end)
// The frames arrive on the encoder's standard input as raw BGRA, top row first.
//
// With a click track or the level's song, the finished video then goes through the mux command,
// which writes the video with its audio, all starting at the video's frame 0:
//   {encoder}, {output} as above
//   {video}         the video the encoder wrote
//   {audio_inputs}  the audio files as inputs: -i "CLICKS" -i "SONG" (those the video gets)
//   {audio_filter}  a filter graph of those inputs that ends in [audio]: each cut to the rendered
//                   frames and put in its place, at its volume, mixed, faded out at the end and
//                   padded or cut to the video's length (render/audio_mix.h)
//   {clicks}        the click track alone (a WAV file), when there is one
//   {duration}      the video's length in seconds: frames written / frame rate
#include <string>

constexpr const char* defaultEncoderCommand =
    "\"{encoder}\" -nostdin -y -loglevel error -f rawvideo -pix_fmt bgra -video_size {input_size} "
    "-framerate {rate} -i - -s {size} -c:v libx264 -preset veryfast -crf 16 -pix_fmt yuv420p \"{output}\"";

// The audio is padded with silence and cut at the video's length (in the filter graph), so the
// video keeps every frame whether the audio is shorter (the clicks end after the last input) or
// longer (the level was left).
constexpr const char* defaultMuxCommand =
    "\"{encoder}\" -nostdin -y -loglevel error -i \"{video}\" {audio_inputs} -filter_complex \"{audio_filter}\" "
    "-map 0:v:0 -map [audio] -c:v copy -c:a aac -b:a 192k -t {duration} \"{output}\"";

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
  std::string audioInputs;
  std::string audioFilter;
};

// True when the command names {encoder}, which must then be found before expanding.
bool usesEncoderPlaceholder(const std::string& command);

// The command with every placeholder replaced; false and the reason when it holds a "{...}"
// that is not one of the placeholders above, or an unclosed "{".
bool expandEncoderCommand(const std::string& command, const EncoderValues& values, std::string& expanded,
                          std::string& error);
