// Resolved from libcocos2d.dll; written with the engine seam.
