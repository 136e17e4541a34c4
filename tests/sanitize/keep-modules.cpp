// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Preloaded into the tests of the sanitizer build only. Mesa's software
// renderer keeps two small blocks for the life of its module, and unloads
// the module before LeakSanitizer looks; its blocks then show up as leaks of
// an unknown module that no suppression can name. Keeping every module
// loaded leaves those blocks reachable from the module's own data.
extern "C" int dlclose(void*)
{
    return 0;
}
