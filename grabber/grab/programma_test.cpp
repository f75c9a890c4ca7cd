/*
 * Checks the emptying of a programme record, the index ranges of the state's tables and the
 * cutting of credits into names. Each test builds its own KavrelState, and the credits cases take
 * a new one per text, so no list or record carries over. The expected names also pin down which
 * separator wins when a text holds several.
 */
#include "grabber/grab/programma.h"

#include <gtest/gtest.h>

namespace grabber {
namespace {

void Fill(Programma_dataTp& r) {
  r.KanaalNr = 7;
  // A text field left out of this list would start empty, and the test below could not notice that
  // clearing skips it.
  for (std::string* f : {&r.Titel, &r.BeginTijd, &r.EindTijd, &r.Genre, &r.Inhoud,
                         &r.TitelAflevering, &r.AfleveringsNummer, &r.Herhaling, &r.KijkwijzerNrs,
                         &r.WebAdres, &r.Bijzonderheden, &r.Ondertiteling, &r.Beeldformaat,
                         &r.Acteurs, &r.Schrijvers, &r.Presentatoren}) {
    *f = "x";
  }
}

TEST(CLearProgrammaTemp, EmptiesEveryTextFieldAndKeepsChannel) {
  KavrelState state;
  // Both ends of the table are tried, 0 and 20000.
  for (int64_t index : {0, 1, 20000}) {
    Programma_dataTp& r = state.Programma_data[index];
    Fill(r);
    CLearProgrammaTemp(state, index);
    EXPECT_EQ(r.KanaalNr, 7);
    Programma_dataTp empty;
    empty.KanaalNr = 7;
    // The joined text is empty only if each of the sixteen fields is.
    EXPECT_EQ(r.Titel + r.BeginTijd + r.EindTijd + r.Genre + r.Inhoud + r.TitelAflevering +
                  r.AfleveringsNummer + r.Herhaling + r.KijkwijzerNrs + r.WebAdres +
                  r.Bijzonderheden + r.Ondertiteling + r.Beeldformaat + r.Acteurs + r.Schrijvers +
                  r.Presentatoren,
              "")
        << index;
  }
}

TEST(CLearProgrammaTemp, IndexOutsideTableIsARangeError) {
  KavrelState state;
  EXPECT_THROW(CLearProgrammaTemp(state, 20001), RangeError);
  EXPECT_THROW(CLearProgrammaTemp(state, -1), RangeError);
  // RangeError must also be catchable as the standard out_of_range.
  EXPECT_THROW(CLearProgrammaTemp(state, 20001), std::out_of_range);
}

TEST(Tables, EveryTableChecksItsRange) {
  KavrelState state;
  // The lower bounds differ: KijkwijzerLijst and LijstRegels start at 1, StationLijst at 0.
  EXPECT_NO_THROW(state.KijkwijzerLijst[1]);
  EXPECT_NO_THROW(state.KijkwijzerLijst[130]);
  EXPECT_THROW(state.KijkwijzerLijst[0], RangeError);
  EXPECT_THROW(state.KijkwijzerLijst[131], RangeError);
  EXPECT_NO_THROW(state.LijstRegels[1000]);
  EXPECT_THROW(state.LijstRegels[0], RangeError);
  EXPECT_THROW(state.DetailRegels[1001], RangeError);
  EXPECT_NO_THROW(state.StationLijst[0]);
  EXPECT_NO_THROW(state.StationLijst[70]);
  EXPECT_THROW(state.StationLijst[71], RangeError);
}

TEST(MaakCreditStringsVan, CutsCreditsIntoNames) {
  // " en " cuts only when no comma is left: in the first case it parts the last two names, in the
  // second it stays inside the first name. Duplicates are kept, in order.
  struct Case { std::string credits; std::vector<std::string> names; } cases[] = {
      {"Anna Bos, Kees Dijk en Piet Smit", {"Anna Bos", "Kees Dijk", "Piet Smit"}},
      {"Anna Bos en Kees Dijk, Piet Smit", {"Anna Bos en Kees Dijk", "Piet Smit"}},
      {"Regie: Anna Bos, Kees Dijk", {"Anna Bos", "Kees Dijk"}},
      {"Anna Bos en Kees Dijk", {"Anna Bos", "Kees Dijk"}},
      {"Presentatie: Anna Bos en Kees Dijk", {"Anna Bos en Kees Dijk"}},
      {"J. Bos", {"J", "Bos"}},
      {"", {}},
      {"Anna Bos", {"Anna Bos"}},
      {"  Anna Bos ,  Kees Dijk  ", {"Anna Bos", "Kees Dijk"}},
      {"Anna Bos, Anna Bos", {"Anna Bos", "Anna Bos"}},
      {", Kees", {"Kees"}},
  };
  for (const auto& c : cases) {
    KavrelState state;
    // The old entry shows that the list is cleared first, even for an empty credits text.
    state.CreditLijst = {"old"};
    MaakCreditStringsVan(state, c.credits);
    EXPECT_EQ(state.CreditLijst, c.names) << c.credits;
  }
}

TEST(MaakCreditStringsVan, KeepsAtMostTwentyNames) {
  KavrelState state;
  std::string credits;
  std::vector<std::string> first20;
  // Five names more than the limit; the first twenty must remain, in order.
  for (int i = 1; i <= 25; ++i) {
    if (i > 1) credits += ", ";
    credits += "Naam" + std::to_string(i);
    if (i <= 20) first20.push_back("Naam" + std::to_string(i));
  }
  MaakCreditStringsVan(state, credits);
  EXPECT_EQ(state.CreditLijst, first20);
}

}  // namespace
}  // namespace grabber
