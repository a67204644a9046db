/*
 * Streams the capabilities to the sink as one JSON object, its members in a fixed order.
 */
#include "protocol/helper_capabilities.h"

#include "json/json_writer.h"

namespace pellora::protocol {

std::expected<void, std::string> encode_capabilities(const HelperCapabilities& capabilities,
                                                     json::ByteSink& sink) {
  json::JsonWriter writer(sink);
  writer.begin_object();
  writer.key("version");
  writer.unsigned_integer(capabilities.version);
  writer.key("revision");
  writer.unsigned_integer(capabilities.revision);
  writer.key("languages");
  writer.begin_array();
  for (const std::string& language : capabilities.languages) writer.string(language);
  writer.end_array();
  writer.end_object();
  // The results of the calls above are not used; finish's result alone tells the caller whether
  // writing succeeded.
  return writer.finish();
}

}  // namespace pellora::protocol
