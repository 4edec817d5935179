// SPDX-License-Identifier: MIT
#include "config/EnginePackage.h"

#include "config/DirectoryKinds.h"
#include "config/JsonReadings.h"
#include "config/PathNames.h"

namespace {

// The member names differ for the archive and the patch, so one reader serves both. The size keeps
// only its low 32 bits through ReadLow32.
PackageFile ReadPackageFile(const nlohmann::ordered_json& object, const char* file, const char* sha1,
                            const char* size)
{
    // The digest is read before the size, as the document lists them.
    const wxString fileName = ReadText(object, file);
    const wxString digest = ReadText(object, sha1);
    return PackageFile(fileName, ReadLow32(object, size), digest);
}

}  // namespace

// `file` is declared before `id`, so the initializer list reads it first. The directory is derived
// from the ID in the body, where the engine packages base directory is created if missing; the
// package's own directory is not created.
EnginePackage::EnginePackage(const wxString& packageId, const nlohmann::ordered_json& object)
    : file(ReadPackageFile(object, "file", "sha1", "size")), id(packageId)
{
    directory = ResolveDirectory(DirectoryKind::kEnginePackages, id, true);
    name = ReadText(object, "name");
    if (HasMember(object, "patch_file"))
        patch = std::make_unique<PackageFile>(ReadPackageFile(object, "patch_file", "patch_sha1", "patch_size"));
    valid = IsPlainName(id) && !name.empty() && file.IsValid() && (!patch || patch->IsValid());
    prefetch = ReadBool(object, "prefetch", true);
}

// Deep-copies the patch so the copy and the original never share one PackageFile, and keeps the
// cached extraction answer.
EnginePackage::EnginePackage(const EnginePackage& other)
    : file(other.file),
      patch(other.patch ? std::make_unique<PackageFile>(*other.patch) : nullptr),
      id(other.id),
      name(other.name),
      directory(other.directory),
      valid(other.valid),
      prefetch(other.prefetch),
      needsExtraction(other.needsExtraction),
      needsExtractionKnown(other.needsExtractionKnown)
{
}
