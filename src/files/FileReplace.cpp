#include "FileReplace.h"

namespace zt
{

bool replaceFileWith(const juce::File& target, const void* data, size_t size)
{
    // The temporary name ends in "-part", so no listing by the target's extension ever shows it;
    // the framework removes it again on every path that does not move it into place.
    juce::TemporaryFile part(juce::File(target.getFullPathName() + "-part"), juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out(part.getFile());
        if (!out.openedOk())
            return false;
        out.write(data, size);
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    // The stream does not report a short write (a full disk, a file-size limit): the size that
    // reached the disk is what tells.
    if (part.getFile().getSize() != (juce::int64) size)
        return false;
    return part.getFile().replaceFileIn(target);
}

} // namespace zt
