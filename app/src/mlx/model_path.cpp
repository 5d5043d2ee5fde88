/*
 * Settles the model path by trying the environment's choice first and the models folder second,
 * checking each for existence before it is answered.
 */
#include "mlx/model_path.h"

#include "mlx/env.h"
#include "mlx/sidecar.h"

namespace lumra::mlx {

std::filesystem::path models_dir(const std::filesystem::path& data_dir) { return data_dir / "models"; }

Result<std::string> locate_model(const std::filesystem::path& data_dir) {
  if (auto explicit_path = env_text("LUMRA_MODEL_PATH")) {
    std::string path = *explicit_path;
    // "~/m.gguf" with HOME "/home/me" becomes "/home/me/m.gguf"; without HOME the tilde stays as
    // written.
    if (path.size() >= 2 && path.starts_with("~/")) {
      // HOME is used as it stands, so "/home/me/" gives a doubled slash.
      if (auto home = env_text("HOME")) path = *home + "/" + path.substr(2);
    }
    // A named path that does not exist is no error: the search goes on in the models folder.
    if (path_exists(path)) return path;
  }
  const std::filesystem::path dir = models_dir(data_dir);
  const std::filesystem::path file = dir / kModelFileName;
  if (path_exists(file)) return file.string();
  return fail("No model found: expected " + std::string(kModelFileName) + " in \"" + dir.string() + "\"");
}

}  // namespace lumra::mlx
