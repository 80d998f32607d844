/*
 * Builds the family list once, on first use, and finds a family by its name or a model's name,
 * ignoring ASCII case.
 */
#include "modem/families/families.h"

#include "modem/ascii_text.h"
#include "modem/families/c3700.h"
#include "modem/families/cm600.h"
#include "modem/families/cm820b.h"
#include "modem/families/mb7621.h"
#include "modem/families/mb8611.h"
#include "modem/families/sb6141.h"
#include "modem/families/sb6183.h"
#include "modem/families/sb6190.h"
#include "modem/families/sb8200.h"
#include "modem/families/tc4400.h"
#include "modem/tables/cell_values.h"

const std::vector<Family>& AllFamilies() {
  // A function-local static, so the pointers FindFamily returns stay valid while the program runs.
  static const std::vector<Family> families = {
      Sb6141Family(), Sb6183Family(), Sb6190Family(), Sb8200Family(), Cm820bFamily(),
      Tc4400Family(), Cm600Family(),  C3700Family(),  Mb7621Family(), Mb8611Family(),
  };
  return families;
}

const Family* FindFamily(std::string_view name) {
  // The first match wins: families are tried in list order, each by its name and then by its
  // models.
  for (const Family& family : AllFamilies()) {
    if (EqualsIgnoringAsciiCase(family.name, name)) return &family;
    for (const std::string_view model : family.models) {
      if (EqualsIgnoringAsciiCase(model, name)) return &family;
    }
  }
  return nullptr;
}
