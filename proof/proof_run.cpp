/*
 * Runs the whole job of making a proof sheet: reads the folder, checks it, draws the pictures and
 * writes them with their page. A manifest that parses without faults gives the full set of
 * pictures, and any other gives just the screen files. The output folder is opened only once the
 * pictures exist, and everything then goes through its descriptor.
 */
#include "proof/proof_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "proof/cell_picture.h"
#include "proof/proof_pages.h"
#include "proof/proof_sheet.h"
#include "term/term_colour.h"
#include "text/file_io.h"

namespace {

// A descriptor of the folder, so that every file is made inside it.
class TOutFolder {
public:
    explicit TOutFolder(const std::string& path) : Path(path) {
        // An error here is not reported on its own: if the folder is not there afterwards, the
        // open below fails and Fd stays negative.
        std::error_code ignored;
        std::filesystem::create_directories(path, ignored);
        Fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    ~TOutFolder() {
        if (Fd >= 0) close(Fd);
    }
    // The object owns its descriptor; a copy would close it a second time.
    TOutFolder(const TOutFolder&) = delete;
    TOutFolder& operator=(const TOutFolder&) = delete;

    // name holds no "/" and starts with no ".": it stays in the folder.
    bool Write(const std::string& name, const std::string& bytes) const {
        const int fd = openat(Fd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        const bool written = WriteAll(fd, bytes.data(), bytes.size());
        // close comes first so that the descriptor is released even after a failed write, and its
        // own result counts because some write errors show up only there.
        return close(fd) == 0 && written;
    }

    std::string Path;
    int Fd = -1;
};

}  // namespace

int WriteProofSheet(const std::string& dir, const std::string& out, TModuleMeasure measure, std::string& message) {
    const TFolderRead read = ReadIssueFolder(dir);
    if (read.Folder == nullptr || read.Folder->Find("issue") == nullptr) {
        message = dir + ": no issue folder (a folder with " + ManifestFileName + ")";
        for (const TIssueFault& f : read.Faults) message += "\n" + FaultLine(dir, f);
        return 1;
    }
    const std::vector<TIssueFault> faults = CheckIssueDir(dir, measure);
    TManifestResult manifest = ParseFolderManifest(*read.Folder);
    std::vector<TProofImage> images;
    std::string title = dir;
    if (manifest.Faults.empty()) {
        DropDrafts(manifest.Issue);
        images = ProofImages(manifest.Issue, *read.Folder, measure);
        title = manifest.Issue.Title + " (issue " + std::to_string(manifest.Issue.Number) + ")";
    } else {
        images = ScreenFileImages(*read.Folder);
    }
    const TOutFolder folder(out);
    if (folder.Fd < 0) {
        message = out + ": cannot be made or opened as a folder: " + std::strerror(errno);
        return 1;
    }
    for (const TProofImage& image : images) {
        const std::string png = PngBytes(CanvasPicture(image.Canvas, image.Bit7), VgaPalette);
        if (png.empty() || !folder.Write(image.File, png)) {
            message = out + "/" + image.File + ": cannot be written: " + std::strerror(errno);
            return 1;
        }
    }
    // Written last, so the page is not replaced when one of its pictures fails.
    if (!folder.Write("index.html", ProofSheetHtml(dir, title, images, faults))) {
        message = out + "/index.html: cannot be written: " + std::strerror(errno);
        return 1;
    }
    message = out + "/index.html: " + std::to_string(images.size()) + " pictures, " + std::to_string(faults.size()) +
              " faults";
    return 0;
}
