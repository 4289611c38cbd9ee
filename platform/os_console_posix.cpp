/*
 * Gives the console set-up an empty body, so callers need no platform check.
 */
#include "platform/os_console.h"

void osShowUtf8OnConsole() {}
