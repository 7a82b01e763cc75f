// libFuzzer entry for picture decoding: no input may crash it, and a picture
// that comes out keeps within the size limit.

#include <QLoggingCategory>

#include <cstdint>
#include <cstdlib>

#include "runtime/qt/picture_decoder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // libjpeg's complaint about each broken input would drown the fuzzer's own report.
    QLoggingCategory::setFilterRules("qt.gui.imageio.*=false");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QImage picture = viewer::decode_picture({data, size});
    if (!picture.isNull() &&
        static_cast<long long>(picture.width()) * picture.height() > viewer::kLargestPicturePixels)
        std::abort();
    return 0;
}
