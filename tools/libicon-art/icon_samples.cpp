#include "icon_samples.h"

#include <fstream>
#include <stdexcept>
#include <vector>

#include "fingerprint.h"
#include "icon_drawing.h"
#include "icon_encoding.h"
#include "icon_list.h"
#include "resource_section.h"

namespace vorn::icon {

namespace {

IconImageBytes Bitmap32(const Image& image) {
    // A 32-bit bitmap holds any image.
    return *EncodeBitmapIconImage(image, 32);
}

std::string ExecutableWith(const std::vector<IconImageBytes>& images) {
    return ImageWithResources(IconResources(images)).Build();
}

std::string IcoOf(Image (*draw)(uint32_t)) {
    return BuildIcoFile({Bitmap32(draw(32)), EncodePngIconImage(draw(48))});
}

void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

}  // namespace

std::string DocumentIconExecutable() {
    return ExecutableWith({Bitmap32(DrawDocumentIcon(16)), Bitmap32(DrawDocumentIcon(32)),
                           EncodePngIconImage(DrawDocumentIcon(48))});
}

std::string ApplicationIconExecutable() {
    return ExecutableWith({Bitmap32(DrawApplicationIcon(16)), Bitmap32(DrawApplicationIcon(32)),
                           Bitmap32(DrawApplicationIcon(48))});
}

std::string DocumentIco() {
    return IcoOf(&DrawDocumentIcon);
}

std::string FolderIco() {
    return IcoOf(&DrawFolderIcon);
}

std::string IconListText() {
    std::string text =
        "# Icons that an executable shows to pass for something else.\n"
        "# One a line: 16 hex digits of the fingerprint, a space, a label.\n";
    text += FormatIconListLine(IconFingerprint(DrawDocumentIcon(48)), "document page");
    text += FormatIconListLine(IconFingerprint(DrawFolderIcon(48)), "folder");
    return text;
}

void WriteIconSamples(const std::filesystem::path& folder) {
    Write(folder / "document-icon.exe", DocumentIconExecutable());
    Write(folder / "application-icon.exe", ApplicationIconExecutable());
    Write(folder / "document.ico", DocumentIco());
    Write(folder / "folder.ico", FolderIco());
    Write(folder / "iconlist.dat", IconListText());
}

}  // namespace vorn::icon
