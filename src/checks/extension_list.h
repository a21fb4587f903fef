// The per-detector list of decoy extensions: the extensions users trust (a
// document, a picture) that a disguised executable puts in front of its real
// one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The decoy rule's comparison: the same length, and the same code units once
// the letters A to Z are mapped to a to z; no other character is folded.
bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b);

// The text of `text` from its second-to-last dot up to, not including, its
// last dot (".jpg" of "a.jpg.exe"; "." when the two dots are adjacent); empty
// when it holds fewer than two dots.
std::u16string_view InnerExtension(std::u16string_view text);

// True when `extension` is one of the built-in decoy extensions, the list
// that applies without a list file (ASCII letters compared without case).
bool IsBuiltInDecoyExtension(std::u16string_view extension);

class ExtensionList {
  public:
    // Fills the list from the engine directory's "pim\extlist.dat", or with the
    // built-in defaults when there is no such file. False when the file exists
    // but cannot be opened or read, is not a regular file, or holds more than
    // 1 MiB; the list is then empty and not loaded.
    bool LoadExtensionList();

    // True when the text between the last two dots of `path` is one of the
    // decoy extensions (ASCII letters compared without case). Loads the list
    // first while it is not loaded.
    bool IsDecoyExtension(const char16_t* path);

    bool IsLoaded() const { return m_bLoaded; }
    const std::vector<std::u16string>& Extensions() const { return m_vecExtensions; }

  private:
    // Reads the list file's entries into the list; false when it cannot be
    // opened or a read fails (the size bound passed included).
    bool ReadListFile(const std::u16string& path);

    std::vector<std::u16string> m_vecExtensions;
    bool m_bLoaded = false;
};
