/*
 * Writes a finished song file's tags through TagLib. writeTags gathers the non-empty values into
 * one property map, opens the file with the TagLib class for its format and saves it, returning
 * false with a reason in `error` on failure. saveWith holds the open, check, set and save steps
 * shared by the formats that need no special save options.
 */
#include "file_finishing.h"

#include <taglib/flacfile.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>

namespace qv::recording {
namespace {

// File is any TagLib file class offering isValid, setProperties and save(); `error` is written
// only when false is returned.
template <class File>
bool saveWith(File& file, const TagLib::PropertyMap& map, std::string& error) {
  if (!file.isValid()) {
    error = "TagLib cannot read the file";
    return false;
  }
  file.setProperties(map);
  if (!file.save()) {
    error = "the tags cannot be written";
    return false;
  }
  return true;
}

}  // namespace

bool writeTags(const std::filesystem::path& path, TagFormat format, const TagValues& values, std::string& error) {
  TagLib::PropertyMap map;
  // Empty values add no field, so an empty artist writes no ARTIST; replace keeps one value per
  // key.
  const auto put = [&map](const char* key, const std::string& value) {
    if (!value.empty()) {
      map.replace(key, TagLib::StringList(TagLib::String(value, TagLib::String::UTF8)));
    }
  };
  put("TITLE", values.title);
  put("ARTIST", values.artist);
  put("ALBUM", values.album);
  put("COMMENT", values.comment);
  put("DATE", values.date);

  const TagLib::FileName name = path.c_str();
  switch (format) {
    case TagFormat::Id3v2: {
      // The second argument is false, so TagLib skips reading audio properties; only the tags are
      // needed here.
      TagLib::MPEG::File file(name, false);
      if (!file.isValid()) {
        error = "TagLib cannot read the file";
        return false;
      }
      file.setProperties(map);
      // One ID3v2.4 tag; an ID3v1 or APE tag of the stream would only disagree with it.
      if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v4)) {
        error = "the tags cannot be written";
        return false;
      }
      return true;
    }
    case TagFormat::Mp4: {
      TagLib::MP4::File file(name, false);
      return saveWith(file, map, error);
    }
    case TagFormat::OggVorbis: {
      TagLib::Ogg::Vorbis::File file(name, false);
      return saveWith(file, map, error);
    }
    case TagFormat::OggOpus: {
      TagLib::Ogg::Opus::File file(name, false);
      return saveWith(file, map, error);
    }
    case TagFormat::Flac: {
      TagLib::FLAC::File file(name, false);
      return saveWith(file, map, error);
    }
  }
  // Reached only for a TagFormat value outside the cases above.
  error = "no tags for this format";
  return false;
}

}  // namespace qv::recording
