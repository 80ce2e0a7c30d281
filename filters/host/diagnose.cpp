/*
 * Reads the RAS header again from where the import began and names its problem, or gives an empty
 * text when the stream cannot return there.
 */
#include "filters/host/diagnose.h"

#include "filters/rasformat/rasformat.h"

namespace filterhost {

std::string DiagnoseRasFile(QxStream &stream, uint64_t start)
{
    // Clears the error the failed import left, so the check below sees only the seek's own.
    stream.ResetError();
    if (stream.Seek(start) != start || stream.GetError() != QXERRCODE_NONE)
        return std::string();
    return ras::HeaderProblem(ras::ReadHeader(stream));
}

} // namespace filterhost
