#pragma once
// The bot's messages to the user: one line on its console (standard output, which start-up
// points at the console), "Dava: " and the text, flushed at once.
void consoleLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
