/*
 * Turns a playlist entry into a file by asking an ordered list of folders, the first that holds
 * the name winning. The static functions build such a list from the environment; Find walks it
 * under the lock, Locate weighs the results of two Finds, and PlayableFile hands the outcome to
 * the file layer. Looking into a layer may refresh its kept listing, so States needs the lock as
 * much as Find does.
 */
#include "VoiceLayers.h"

#include "FileSystem.h"
#include "VoiceFiles.h"

#include <QDir>

#include <atomic>

namespace {

QString LayerBelow(const QString& dataFolder)
{
    // cleanPath makes "/usr/share/" and "/usr/share" give the same string, which lets LayerFolders
    // drop duplicates by comparing text.
    return QDir::cleanPath(dataFolder + QStringLiteral("/horalia/") + VoiceFiles::FolderName());
}

// The base directory rules ignore relative paths.
bool IsAbsolute(const QString& path)
{
    return path.startsWith(QLatin1Char('/'));
}

} // namespace

VoiceLayers::VoiceLayers(const QStringList& layerFolders, std::chrono::milliseconds trustAfter)
{
    FLayers.reserve(layerFolders.size());
    for (const QString& folder : layerFolders)
        FLayers.emplace_back(folder, trustAfter);
}

QString VoiceLayers::UserFolder()
{
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    return LayerBelow(IsAbsolute(dataHome) ? dataHome : QDir::homePath() + QStringLiteral("/.local/share"));
}

QStringList VoiceLayers::LayerFolders()
{
    QStringList folders{UserFolder()};
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share/:/usr/share/");
    for (const QString& dataDir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (IsAbsolute(dataDir) && !folders.contains(LayerBelow(dataDir)))
            folders << LayerBelow(dataDir);
    }
    return folders;
}

QStringList VoiceLayers::ProgramFolders()
{
    // This last folder stays relative, so it follows the current directory at the time of each
    // lookup.
    return LayerFolders() << VoiceFiles::FolderName();
}

VoiceLayers::Found VoiceLayers::Find(const QString& name)
{
    std::lock_guard<std::mutex> guard(FLock);
    for (size_t layer = 0; layer < FLayers.size(); ++layer) {
        const QString path = FLayers[layer].Find(name);
        if (!path.isEmpty())
            return {path, int(layer)};
    }
    return {};
}

QString VoiceLayers::Locate(const QString& entry)
{
    const QString name = VoiceFiles::NameInPath(entry);
    if (name.isEmpty())
        return entry;
    // Find takes the lock itself and the mutex is not recursive, so Locate must not hold it here.
    Found found = Find(name);
    // A minute name gives way to the number's own file where that lies in a
    // layer above it: a user who recorded the number hears their own voice.
    const QString standIn = VoiceFiles::StandInFor(name);
    if (!standIn.isEmpty()) {
        const Found number = Find(standIn);
        // With the minute name in layer 2 and the number in layer 0, the number wins; in the same
        // layer the minute name stays. The empty test is needed because a miss has layer -1, below
        // every index.
        if (!number.path.isEmpty() && (found.path.isEmpty() || number.layer < found.layer))
            found = number;
    }
    return found.path.isEmpty() ? entry : found.path;
}

QString VoiceLayers::PlayableFile(const QString& entry)
{
    return FileSystem::ExistingFile(Locate(entry));
}

QStringList VoiceLayers::Folders() const
{
    std::lock_guard<std::mutex> guard(FLock);
    QStringList folders;
    for (const VoiceLayer& layer : FLayers)
        folders << layer.Folder();
    return folders;
}

std::vector<VoiceLayer::State> VoiceLayers::States()
{
    std::lock_guard<std::mutex> guard(FLock);
    std::vector<VoiceLayer::State> states;
    for (VoiceLayer& layer : FLayers)
        states.push_back(layer.Look());
    return states;
}

namespace {

std::atomic<VoiceLayers*> replacement{nullptr};

} // namespace

VoiceLayers& CurrentVoiceLayers()
{
    if (VoiceLayers* layers = replacement.load())
        return *layers;
    // Built on the first call that finds no replacement; later changes to the environment have no
    // effect on it.
    static VoiceLayers layers(VoiceLayers::ProgramFolders());
    return layers;
}

void SetVoiceLayers(VoiceLayers* layers)
{
    replacement.store(layers);
}
