#pragma once
// The one build of the game whose code the bot knows: the hook points, the code sites and the
// object fields in host/ are this build's. Named on the console, in the bot window, in both
// READMEs (scripts/package writes it into the player's) and in every GDR file written.
constexpr const char* gameBuildName = "2.113";  // as the game names its version
constexpr double gameBuildVersion = 2.113;      // as GDR files hold it
