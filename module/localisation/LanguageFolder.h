// LanguageFolder: where the language packs of the configured interface language lie.
//
// The folder is "MultiLanguage/<language>/" below the platform folder of the configuration
// (support/VarnelIni.h), the language being that of the user-interface code page: "936" CHS,
// "950" CHT, "437" ENG. A window asks for it once for each pack of its class chain and for each
// local text, so the configuration's platform folder and code page are kept for the process and
// read again only when the registry store or the configuration file changed (another file, size
// or times; while a file is younger than the clock tick that could hide a change, its bytes are
// compared as well). Whether the folder exists is asked each time.
//
// Users: the language controller (localisation/LanguageController.h) and the local texts of the
// windows.
#pragma once

#include <string>
#include <string_view>

#include "localisation/DesignType.h"

// The language folder name of a user-interface code page, from the list "936=CHS", "950=CHT",
// "437=ENG"; "" for any other code page.
std::string CodePageLanguage(std::string_view codePage);

// The folder of the packs of the configured interface language: the platform folder of the
// configuration of `designType` + "MultiLanguage/" + language + "/". "" when the code page has no
// language or the folder does not exist.
std::string LanguageFolder(TDesignType designType);
