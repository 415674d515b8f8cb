// Replaced by the embedded installation's sources.
namespace kest::fusion::sqlite {}
