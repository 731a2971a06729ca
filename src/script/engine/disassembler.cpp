/*
 * Turns byte code into text: one routine's instructions one per line (position, op name, operands
 * a, b and c), or every routine of a program, each under a line with its number and name.
 */
#include "script/engine/disassembler.h"

#include <cstdio>

namespace qm::script {

std::string Disassemble(const Function& fn) {
  std::string out;
  char line[128];
  for (std::size_t pc = 0; pc < fn.code.size(); ++pc) {
    const Instr& in = fn.code[pc];
    std::snprintf(line, sizeof line, "%4zu %s %d %d %d\n", pc, OpName(in.op), in.a, in.b, in.c);
    out += line;
  }
  return out;
}

std::string Disassemble(const Program& program) {
  std::string out;
  for (std::size_t i = 0; i < program.functions.size(); ++i) {
    out += "; routine " + std::to_string(i) + " " + program.functions[i].name + "\n";
    out += Disassemble(program.functions[i]);
  }
  return out;
}

}  // namespace qm::script
