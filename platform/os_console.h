#pragma once
// Standard output and error of a command-line program carry UTF-8 text: a file or a pipe gets the
// bytes as they are written. A console shows text in its code page, which holds few of the
// letters a path may have; so where std::cout or std::cerr is a console, osShowUtf8OnConsole
// makes it hand the console UTF-16 instead (on Windows; elsewhere a terminal takes UTF-8 as it
// is, and nothing changes). Called once, first thing in main, before anything is written.
void osShowUtf8OnConsole();
