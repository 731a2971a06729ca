#pragma once
// The scripts the host benchmarks run, one text for the headless and the editor's
// host, so the two numbers measure the same work.
namespace qm::bench {

// Writes every slot of level 0 with MapSet, reads them back with Map and checks
// the sum.
constexpr const char* kAllSlots = R"(program AllSlots;
var x, y, l, sum, expected: Integer;
begin
  expected := 0;
  for x := 1 to MapSize do
    for y := 1 to MapSize do
      for l := 0 to 7 do
      begin
        MapSet(x, y, 0, l, TileIndex, (x + y + l) mod 4 + 1);
        expected := expected + (x + y + l) mod 4 + 1;
      end;
  sum := 0;
  for x := 1 to MapSize do
    for y := 1 to MapSize do
      for l := 0 to 7 do
        sum := sum + Map(x, y, 0, l, TileIndex);
  if sum <> expected then Writeln('wrong sum ' + IntToStr(sum));
end.
)";

}  // namespace qm::bench
