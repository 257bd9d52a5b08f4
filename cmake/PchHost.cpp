// Compiled only to host a precompiled header (see cmake/Suite.cmake).
