#include "analysis/model_loader/model_slot.hpp"

#include "platform/paths.hpp"

namespace kestrin {

std::filesystem::path models_dir() { return app_data_dir() / "models"; }
std::filesystem::path cf_model_path() { return models_dir() / kCfModelRelPath; }
std::filesystem::path ruvo_model_path() { return models_dir() / kSecondImageModelRelPath; }
std::filesystem::path audio_model_path() { return models_dir() / kAudioModelRelPath; }

}  // namespace kestrin
