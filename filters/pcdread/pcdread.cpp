// The exports of the Photo CD import plug-in.

#include "filters/pcdread/pcdreader.h"

// Each call uses a fresh reader, so no state carries over between imports. The result is false
// when the reader's status fails.
FILTER_EXPORT bool GraphicImport(QxStream &rStream, Graphic &rGraphic, ProgressCallback pCallback, void *pCallerData,
                                 FilterConfigItem *pConfigItem)
{
    PCDReader aPCDReader;
    return aPCDReader.ReadPCD(rStream, rGraphic, pCallback, pCallerData, pConfigItem);
}

// The version record carries the date and time at which this file was compiled.
FILTER_EXPORT VersionRecord *GetVersionInfo()
{
    return qxhost::NewVersionRecord(__DATE__, __TIME__);
}

FILTER_EXPORT const char *component_getDescriptionFunc()
{
    return qxhost::ComponentDescription();
}
