// A detail page split into lines and read by the parser loop, as the grab loop does.
#include "grabber/parse/detail_parser.h"
#include "grabber/parse/fuzz/fuzz_support.h"
#include "grabber/parse/page_lines.h"

namespace {

// The parser's inputs as the grab loop holds them.
struct DetailInputs {
  grabber::DetailSettings settings;
  grabber::PageLineTable DetailRegels;
  int32_t AantalDetailRegels = 0;
  int32_t DetailRegelNr = 0;
  grabber::KijkwijzerTable KijkwijzerLijst;
  int32_t AantalKijkwijzer = 0;
  grabber::Programma_dataTp record;
  bool KeepDoubleSlash = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static DetailInputs* state = new DetailInputs;  // reused: the rating table fills across inputs
  grabber::fuzz::Input in(data, size);
  const uint8_t switches = in.Byte();
  grabber::DetailSettings& s = state->settings;
  s.Description = switches & 1;
  s.Category = switches & 2;
  s.Credits = switches & 4;
  s.Kenmerken = switches & 8;
  s.OnderTitel = switches & 16;
  s.AspectRatio = switches & 32;
  s.UseStrictCharacters = switches & 64;
  s.KijkwijzerPath = (switches & 128) ? "C:/tv/icons" : "[URL]";
  // Keep the rating table filling across inputs now and then, so the full table is reached.
  if (in.Byte() % 8 == 0) state->AantalKijkwijzer = 0;
  state->KeepDoubleSlash = false;
  state->record = grabber::Programma_dataTp{};

  grabber::fuzz::DiscardLog log;
  state->DetailRegels.Clear();
  grabber::ZetHtmlBodyOmInStringList(log, in.Rest(), state->DetailRegels,
                                    state->AantalDetailRegels, grabber::GeenDagFilter);
  try {
    state->DetailRegelNr = 0;
    while (state->DetailRegelNr < state->AantalDetailRegels) {
      ++state->DetailRegelNr;
      grabber::ProgrammaDetailsBinnenHalen_NewStyle(
          state->settings, grabber::DetailCursor{state->DetailRegels, state->AantalDetailRegels, state->DetailRegelNr},
          grabber::RatingList{state->KijkwijzerLijst, state->AantalKijkwijzer}, state->record,
          state->KeepDoubleSlash);
    }
  } catch (const grabber::RangeError&) {
    // Reading past the table or a full rating table: the day would count as failed.
    state->AantalKijkwijzer = 0;
  }
  if (state->KeepDoubleSlash) __builtin_trap();
  return 0;
}
