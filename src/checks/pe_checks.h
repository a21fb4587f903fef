// The two checks that read the examined file's PE image.
#pragma once

#include <cstdint>
#include <memory>

// One 40-byte entry of the section table, copied as it is in the file.
struct PeSectionHeader {
    uint8_t bytes[40];
};

// Reads the entry point and a copy of the section table of the PE image at
// `path`. On false nothing was allocated and the outputs are untouched.
bool GetPeInfo(const char16_t* path, std::unique_ptr<PeSectionHeader[]>& sections,
               int32_t& sectionCount, uint32_t& entryPoint);

// The entry-point check (bit 4): true when the entry point lies outside the
// first section's virtual range, or the image has no section.
bool CheckEntryPoint(const char16_t* path);

// True when the region holds the start of another PE image: an "MZ" header
// whose e_lfanew leads to "PE\0\0".
bool ScanForSecondPeHeader(const uint8_t* pAddr, int32_t nLen);

// True when the file at `path` carries a second PE image after its own
// section table.
bool CheckBind(const char16_t* path);

// The bound-executable check (bit 8): CheckBind with its result line.
bool CheckBindReported(const char16_t* path);
