/*
 * Writes a format to a string-keyed map and reads it back; both directions must use the same keys,
 * or a stored value comes back as 0 or empty.
 */
#include "capture/video_format.h"

#include "platform/notification_names.h"

namespace kelvarion {

namespace {
QString key(const char* name) {
    return QString::fromLatin1(name);
}
} // namespace

QVariantMap VideoFormat::toDictionary() const {
    QVariantMap map;
    // A format without an index writes no key, so reading it back leaves index unset; a written 0
    // would come back as list position 0.
    if (index)
        map.insert(key(names::kVideoFormatIndex), *index);
    map.insert(key(names::kResolutionWidth), width);
    map.insert(key(names::kResolutionHeight), height);
    map.insert(key(names::kVideoCompression), compression);
    map.insert(key(names::kVideoFps), fps);
    return map;
}

VideoFormat VideoFormat::fromDictionary(const QVariantMap& dictionary) {
    VideoFormat format;
    if (dictionary.contains(key(names::kVideoFormatIndex)))
        format.index = dictionary.value(key(names::kVideoFormatIndex)).toLongLong();
    format.width = dictionary.value(key(names::kResolutionWidth)).toInt();
    format.height = dictionary.value(key(names::kResolutionHeight)).toInt();
    format.compression = dictionary.value(key(names::kVideoCompression)).toString();
    format.fps = dictionary.value(key(names::kVideoFps)).toFloat();
    return format;
}

} // namespace kelvarion
