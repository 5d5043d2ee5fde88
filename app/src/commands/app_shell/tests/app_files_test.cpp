// The interface's small files through the dispatcher: profile, library
// list, images.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <regex>

#include "commands/app_shell/app_files.h"
#include "encoding/base64.h"
#include "commands/app_shell/tests/shell_fixture.h"

namespace lumra::app_shell::testing {
namespace {

namespace fs = std::filesystem;

// Converted through iterators, not as a C string, so NUL bytes are kept.
std::string base64(const std::string& bytes) {
  return encoding::base64_encode(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// Writes larger than `bytes` fail with EFBIG ("File too large") while it
// is in force, as a full disk would fail them; root is not exempt.
class FileSizeLimit {
 public:
  // The limit and the signal action belong to the whole process, so the tests hold this object in
  // a block around just the calls that must fail.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // Writing past the limit raises SIGXFSZ, whose default action ends the process. With the
    // signal ignored, the write returns EFBIG instead.
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can raise
    // the soft one again without privileges.
    rlimit limit{bytes, saved_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The limit goes back before the signal action, so there is no moment when the low limit is in
  // force and the signal could end the process.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit saved_{};
  sighandler_t old_handler_;
};

using UserData = ShellCommands;

TEST_F(UserData, DefaultProfileThenWhatWasSavedPrettyPrinted) {
  // Nothing has been saved yet, so this is the built-in default profile. Any JSON value may
  // replace it, even the bare number 5 below.
  EXPECT_EQ(ok("get_user_data"), R"({"avatar":null,"email":"","name":""})");
  EXPECT_EQ(ok("save_user_data", {{"data", 5}}), "null");
  EXPECT_EQ(ok("get_user_data"), "5");

  EXPECT_EQ(ok("save_user_data", json::parse(R"({"data":{"name":"Ada","tags":["a"],"avatar":null,"e":{}}})")), "null");
  // The keys come out sorted, not in the order sent, with two spaces of indent. Empty objects stay
  // on one line and no newline ends the file.
  EXPECT_EQ(read(data_dir() / "user.json"),
            "{\n  \"avatar\": null,\n  \"e\": {},\n  \"name\": \"Ada\",\n  \"tags\": [\n    \"a\"\n  ]\n}");
  EXPECT_EQ(ok("get_user_data"), R"({"avatar":null,"e":{},"name":"Ada","tags":["a"]})");
  // A saved null is a value of its own: it reads back as null and not as the default profile of a
  // missing file.
  EXPECT_EQ(ok("save_user_data", {{"data", nullptr}}), "null");
  EXPECT_EQ(ok("get_user_data"), "null");
}

TEST_F(UserData, UnreadableFilesAreErrorsThatSayWhy) {
  struct Case {
    std::string bytes;
    std::string error;
  };
  for (const Case& c : std::vector<Case>{
           {"{", "parse error at line 1, column 2"},
           {"{\n  \"name\": \"x\",\n}", "parse error at line 3, column 1"},
           {"\"caf\xC3\"", "stream did not contain valid UTF-8"},
           {std::string(513, '[') + std::string(513, ']'), "JSON nested deeper than 512 levels"},
       }) {
    write(data_dir() / "user.json", c.bytes);
    EXPECT_EQ(error("get_user_data").find(c.error), 0u) << c.bytes.substr(0, 40);
  }
  // A directory in the file's place makes the read itself fail, which must not pass for a missing
  // file and give the default profile.
  fs::remove(data_dir() / "user.json");
  fs::create_directory(data_dir() / "user.json");
  EXPECT_EQ(error("get_user_data"), "Is a directory");
}

TEST_F(UserData, AFailedSaveKeepsTheOldFileAndLeavesNoSideFile) {
  ASSERT_EQ(ok("save_user_data", {{"data", {{"name", "kept"}}}}), "null");
  ASSERT_EQ(ok("save_library_items", {{"items", {"one", "two"}}}), "null");
  const std::string user = read(data_dir() / "user.json"), library = read(data_dir() / "library.json");
  {
    // The 500-character strings below cannot fit in 64 bytes, so both saves fail while writing.
    FileSizeLimit limit(64);
    EXPECT_EQ(error("save_user_data", {{"data", {{"name", std::string(500, 'x')}}}}), "File too large");
    EXPECT_EQ(error("save_library_items", {{"items", {std::string(500, 'x')}}}), "File too large");
  }
  EXPECT_EQ(read(data_dir() / "user.json"), user);
  EXPECT_EQ(read(data_dir() / "library.json"), library);
  EXPECT_EQ(ok("get_library_items"), R"(["one","two"])");
  // A leftover side file would show up here as a third name.
  EXPECT_EQ(entries(data_dir()), (std::vector<std::string>{"library.json", "user.json"}));
}

using LibraryItems = ShellCommands;

TEST_F(LibraryItems, WhatIsNotAJsonArrayReadsAsAnEmptyLibrary) {
  EXPECT_EQ(ok("get_library_items"), "[]");
  // An empty array is written as "[]", without line breaks.
  EXPECT_EQ(ok("save_library_items", {{"items", json::array()}}), "null");
  EXPECT_EQ(read(data_dir() / "library.json"), "[]");
  struct Case {
    std::string bytes;
    std::string answer;
  };
  // Unlike user.json, broken, empty or too deeply nested text is no error here; it reads as an
  // empty library, and so does valid JSON that is an object. The last case is a real array,
  // answered with its keys sorted.
  for (const Case& c : std::vector<Case>{
           {R"({"items":[1]})", "[]"},
           {"[1, 2", "[]"},
           {"", "[]"},
           {std::string(600, '[') + std::string(600, ']'), "[]"},
           {"[{\"b\":1,\"a\":[true,null]}, \"x\"]", R"([{"a":[true,null],"b":1},"x"])"},
       }) {
    write(data_dir() / "library.json", c.bytes);
    EXPECT_EQ(ok("get_library_items"), c.answer) << c.bytes.substr(0, 40);
  }
  // Text that is not UTF-8 is a read error, not an empty library the next
  // save would write over.
  write(data_dir() / "library.json", "[\"\xFF\"]");
  EXPECT_EQ(error("get_library_items"), "stream did not contain valid UTF-8");
}

TEST_F(LibraryItems, ItemsMustBeAnArray) {
  // The JSON library reads the braces {{"a", 1}} as the object {"a":1}, since the inner list is a
  // pair that starts with a string. That is why the error speaks of a map.
  EXPECT_EQ(error("save_library_items", {{"items", {{"a", 1}}}}),
            "invalid args `items` for command `save_library_items`: invalid type: map, expected a sequence");
  // The argument is refused before the command's body runs, so no file is made.
  EXPECT_FALSE(fs::exists(data_dir() / "library.json"));
}

using Images = ShellCommands;

TEST_F(Images, SaveChecksExtensionThenBase64ThenSize) {
  const std::string png = "\x89PNG\r\n\x1a\n" + std::string("\0\x01\xFF", 3);
  struct Case {
    std::string data;
    std::string extension;
    std::string written_extension;  // empty: refused with `error` at the start
    std::string error;
  };
  // The extension is matched without regard to case, and jpeg is written as jpg. The "bmp" case
  // also carries bad base64, so its error shows that the extension is checked first. The last four
  // break the base64 in turn: a foreign character, missing padding, a space inside and a newline
  // at the end.
  for (const Case& c : std::vector<Case>{
           {base64(png), "png", "png", ""},
           {base64(png), "JPEG", "jpg", ""},
           {base64(png), "Jpg", "jpg", ""},
           {base64(png), "webp", "webp", ""},
           {base64("<svg/>"), "SVG", "svg", ""},
           {base64("GIF89a"), "gif", "gif", ""},
           {"not base64 at all!", "bmp", "", "unsupported extension: bmp"},
           {base64(png), ".png", "", "unsupported extension: .png"},
           {base64(png), "", "", "unsupported extension: "},
           {"iVBO!w0K", "png", "", "base64 decode failed: "},
           {"iVBORw0", "png", "", "base64 decode failed: "},
           {"iVBO Rw0K", "png", "", "base64 decode failed: "},
           {"aGk=\n", "png", "", "base64 decode failed: "},
       }) {
    SCOPED_TRACE(c.extension + " " + c.data);
    auto answer = call("save_image", {{"bytesBase64", c.data}, {"extension", c.extension}});
    if (c.written_extension.empty()) {
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error().find(c.error), 0u) << answer.error();
      continue;
    }
    ASSERT_TRUE(answer) << answer.error();
    const std::string id = (*answer)["id"];
    // The id is "img_" and a random (version 4) UUID: the fixed 4 is the version digit, and [89ab]
    // holds the variant bits.
    EXPECT_TRUE(std::regex_match(id, std::regex("img_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << id;
    const fs::path path = data_dir() / "images" / (id + "." + c.written_extension);
    EXPECT_EQ((*answer)["path"], path.string());
    // Iterating the answer gives its keys in their stored order, so this checks the order as well
    // as the names.
    EXPECT_EQ(std::vector<std::string>({"id", "path"}), [&] {
      std::vector<std::string> keys;
      for (auto it = answer->begin(); it != answer->end(); ++it) keys.push_back(it.key());
      return keys;
    }());
    // The file must hold the decoded bytes: encoded again, they give the text that was sent. The
    // sample has a NUL and a 0xFF, so a text-mode or C-string write would show.
    EXPECT_EQ(base64(read(path)), c.data);
  }
  // Nothing but the saved images, each under its own id.
  EXPECT_EQ(entries(data_dir() / "images").size(), 6u);
}

// The limit is 25 * 1024 * 1024 = 26214400 bytes and is itself allowed; one byte more is refused
// on saving and on reading.
TEST_F(Images, TwentyFiveMebibytesAreTheLimitBothWays) {
  const std::string exact(kMaxImageBytes, 'x');
  auto saved = call("save_image", {{"bytesBase64", base64(exact)}, {"extension", "png"}});
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(fs::file_size(std::string((*saved)["path"])), kMaxImageBytes);
  auto back = call("read_image", {{"path", (*saved)["path"]}});
  ASSERT_TRUE(back) << back.error();
  ASSERT_EQ(back->size(), kMaxImageBytes);
  // The elements are numbers, so 'x' is compared as 120.
  EXPECT_EQ((*back)[0], 'x');
  EXPECT_EQ((*back)[kMaxImageBytes - 1], 'x');

  EXPECT_EQ(error("save_image", {{"bytesBase64", base64(exact + "y")}, {"extension", "png"}}),
            "image too large: 26214401 bytes (max 25MB)");
  // The refused save left nothing beside the first image.
  EXPECT_EQ(entries(data_dir() / "images").size(), 1u);
  // A bigger file put into the folder by hand is not turned into a
  // 26-million-element answer either.
  write(data_dir() / "images" / "huge.png", exact + "y");
  EXPECT_EQ(error("read_image", {{"path", (data_dir() / "images" / "huge.png").string()}}).find("read image: file too large"),
            0u);
}

TEST_F(Images, AFailedSaveLeavesNoImageFile) {
  {
    FileSizeLimit limit(64);
    EXPECT_EQ(error("save_image", {{"bytesBase64", base64(std::string(500, 'p'))}, {"extension", "png"}}),
              "write image: File too large");
  }
  // The folder itself was created before the write failed; only the image is absent.
  EXPECT_TRUE(entries(data_dir() / "images").empty());

  // This removal works only because the folder is empty. The plain file put in its place then
  // makes creating the folder fail.
  fs::remove(data_dir() / "images");
  write(data_dir() / "images", "a file where the folder goes");
  EXPECT_EQ(error("save_image", {{"bytesBase64", base64("png")}, {"extension", "png"}}).find("mkdir images: "), 0u);
}

TEST_F(Images, ReadAnswersBytesOnlyFromInsideTheImagesFolder) {
  auto saved = call("save_image", {{"bytesBase64", base64(std::string("\0\x7f\x80\xff", 4))}, {"extension", "png"}});
  ASSERT_TRUE(saved);
  const fs::path images = data_dir() / "images";
  const std::string saved_path = (*saved)["path"];
  EXPECT_EQ(ok("read_image", {{"path", saved_path}}), "[0,127,128,255]");

  write(data_dir() / "user.json", "{}");
  // The name "images2" begins with "images", so comparing paths as plain strings would take this
  // file for one inside the folder.
  write(data_dir() / "images2" / "stolen.png", "secret");
  // Where a link leads decides, not where it lies: this one points out of the folder and is
  // refused, the next one points to an image inside and is read.
  fs::create_symlink(data_dir() / "user.json", images / "outside.png");
  fs::create_symlink(saved_path, images / "inside.png");
  fs::create_directory(images / "sub");
  write(images / "sub" / "nested.png", "n");
  const std::string escapes = "path escapes images dir";
  struct Case {
    std::string path;
    std::string answer;  // "error:" prefix for an error that starts so
  };
  // The path is resolved before it is checked, so ".." is fine as long as the result stays inside,
  // and a missing file fails at resolving. The folder itself passes the check and fails only when
  // read.
  for (const Case& c : std::vector<Case>{
           {(data_dir() / "user.json").string(), "error:" + escapes},
           {(images / ".." / "user.json").string(), "error:" + escapes},
           {(images / "outside.png").string(), "error:" + escapes},
           {(data_dir() / "images2" / "stolen.png").string(), "error:" + escapes},
           {"/etc/passwd", "error:" + escapes},
           {(images / "missing.png").string(), "error:canonicalize: No such file or directory"},
           {(images / "inside.png").string(), "[0,127,128,255]"},
           {(images / "sub" / ".." / "sub" / "nested.png").string(), "[110]"},
           {images.string(), "error:read image: Is a directory"},
       }) {
    SCOPED_TRACE(c.path);
    auto answer = call("read_image", {{"path", c.path}});
    // The marker has six characters; the rest is the expected start of the error.
    if (c.answer.starts_with("error:")) {
      ASSERT_FALSE(answer) << answer->dump();
      EXPECT_EQ(answer.error().find(c.answer.substr(6)), 0u) << answer.error();
    } else {
      ASSERT_TRUE(answer) << answer.error();
      EXPECT_EQ(answer->dump(), c.answer);
    }
  }

  // A relative path is taken from the working directory.
  const fs::path was = fs::current_path();
  // The working directory belongs to the whole process. Both answers are collected first and
  // checked after it is restored, so a failed assertion cannot leave later tests in the wrong
  // folder.
  fs::current_path(images / "sub");
  auto relative = call("read_image", {{"path", "nested.png"}});
  // From images/sub, two steps up lead to the data directory, where user.json exists but is out of
  // bounds.
  auto climbing = call("read_image", {{"path", "../../user.json"}});
  fs::current_path(was);
  ASSERT_TRUE(relative) << relative.error();
  EXPECT_EQ(relative->dump(), "[110]");
  ASSERT_FALSE(climbing);
  EXPECT_EQ(climbing.error(), escapes);
}

}  // namespace
}  // namespace lumra::app_shell::testing
