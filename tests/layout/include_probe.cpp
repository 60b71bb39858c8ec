// SPDX-License-Identifier: GPL-3.0-or-later
// Compiled with one src/ folder's include paths, to see whether that folder
// can reach PROBE_HEADER (a quoted path such as "engine/engine.h").
#include PROBE_HEADER
