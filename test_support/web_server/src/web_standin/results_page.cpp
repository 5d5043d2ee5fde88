#include "web_standin/web_standin.h"

namespace lumra::test {

const std::string& results_page() {
  // Built on the first call and kept until the process ends, so the reference stays valid; the
  // language makes this first call sound even when several server threads arrive together.
  static const std::string page = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>stand-in at DuckDuckGo</title>
<link rel="stylesheet" href="/dist/s.css" type="text/css"></head>
<body><div class="results">
<div class="result"><h2 class="result__title"><a rel="nofollow" class="result__a" href="//duckduckgo.com/l/?uddg=https%3A%2F%2Fexample.com%2Fa%3Fx%3D1%26y%3D2&amp;rut=abc123">Example &amp; Co</a></h2>
<a class="result__snippet" href="//duckduckgo.com/l/?uddg=x">First <b>snippet</b> text</a></div>
<div class="result"><h2 class="result__title"><a rel="nofollow" class="result__a" href="https://example.org/l/?uddg=%FF%FE">Broken target</a></h2>
<a class="result__snippet" href="#">Raw address kept</a></div>
<div class="result"><h2 class="result__title"><a rel="nofollow" class="result__a" href="https://direct.example/page?a=1&amp;b=2">It&#39;s direct</a></h2>
<a class="result__snippet" href="#">Direct &quot;link&quot; &eacute;t&eacute;</a></div>
<div class="result"><h2 class="result__title"><a rel="nofollow" class="result__a" href="/relative/link">Relative</a></h2>
<a class="result__snippet" href="#">Dropped</a></div>
<div class="result"><h2 class="result__title"><a rel="nofollow" class="result__a" href="https://news.example/cafe">Caf&eacute; <b>Big</b> news</a></h2>
<a class="result__snippet" href="#">Caf&eacute; opens</a></div>
<div class="result"><h2 class="result__title"><a rel="nofollow" class="result__a" href="https://nosnippet.example/">No snippet here</a></h2></div>
<div class="result"><h2 class="result__title"><a rel="nofollow" class="result__a" href="https://seven.example/">Seventh</a></h2>
<a class="result__snippet" href="#">Seven</a></div>
<div class="result"><h2 class="result__title"><a rel="nofollow" class="result__a" href="https://eight.example/">Eighth</a></h2>
<a class="result__snippet" href="#">Eight</a></div>
<div class="result"><h2 class="result__title"><a rel="nofollow" class="result__a" href="https://nine.example/">Ninth</a></h2>
<a class="result__snippet" href="#">Nine</a></div>
<div class="result"><h2 class="result__title"><a rel="nofollow" class="result__a" href="https://ten.example/">Tenth</a></h2>
<a class="result__snippet" href="#">Ten</a></div>
<div class="result"><h2 class="result__title"><a rel="nofollow" class="result__a" href="https://eleven.example/">Eleventh</a></h2>
<a class="result__snippet" href="#">Eleven</a></div>
<div class="result"><h2 class="result__title"><a rel="nofollow" class="result__a" href="https://twelve.example/">Twelfth</a></h2>
<a class="result__snippet" href="#">Twelve</a></div>
</div></body></html>
)";
  return page;
}

}  // namespace lumra::test
