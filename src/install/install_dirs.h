// The product's install directory, found through the App Paths entries of its
// executables, and the engine directory below it. Both are cached for the
// life of the process.
#pragma once

#include <string>

// The "Path" value of the first App Paths key that opens, lower-cased (ASCII
// letters only); empty when there is none. An empty result is looked up again
// on the next call.
std::u16string GetInstallDir();

// The install directory followed by "\Kelda\", computed once per process. Ends
// with a backslash; "\Kelda\" when there was no install directory.
std::u16string GetEngineDir();

// True for a path anchored to a drive root ("C:\...", "C:/...") or to a share
// ("\\server\..."). Companions are loaded or read only from such paths.
bool IsFullyQualifiedPath(const std::u16string& path);
