# Runs the real executable's "--storelab" on the fixtures: the six pages with
# their lines and status 0; a home file without its "home" object ends with
# "JSON okunamadı" and status 2 before any page; without a creator that has a
# picture the two creator pages are left out.
file(REMOVE_RECURSE "${WORK}")

function(store_lab fixtures out)
  execute_process(COMMAND "${PELLAVO}" --storelab "${fixtures}" "${out}"
    RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE err TIMEOUT 100)
  set(status "${status}" PARENT_SCOPE)
  set(text "${text}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

store_lab("${FIXTURES}" "${WORK}/pages")
message(STATUS "${text}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "--storelab ended with ${status}: ${err}")
endif()
if(text MATCHES "çizilemedi")
  message(FATAL_ERROR "--storelab could not draw a page: ${text}")
endif()
foreach(name kesfet-koyu kesfet-acik kitapligim-koyu anlar-koyu yaratici-koyu yaratici-acik)
  if(NOT EXISTS "${WORK}/pages/${name}.png")
    message(FATAL_ERROR "--storelab wrote no ${name}.png")
  endif()
  if(NOT text MATCHES "yazıldı: ${name}.png")
    message(FATAL_ERROR "--storelab printed no line for ${name}: ${text}")
  endif()
endforeach()

# No "home" in the home file.
file(MAKE_DIRECTORY "${WORK}/broken")
file(COPY "${FIXTURES}/items.json" "${FIXTURES}/categories.json" DESTINATION "${WORK}/broken")
file(WRITE "${WORK}/broken/home.json" "{\"start\": {}}")
store_lab("${WORK}/broken" "${WORK}/broken-out")
if(NOT status EQUAL 2 OR NOT text MATCHES "JSON okunamadı")
  message(FATAL_ERROR "--storelab on a home without \"home\" ended with ${status}: ${text}")
endif()
if(NOT IS_DIRECTORY "${WORK}/broken-out")
  message(FATAL_ERROR "--storelab did not make its output folder")
endif()
file(GLOB written "${WORK}/broken-out/*.png")
if(written)
  message(FATAL_ERROR "--storelab wrote pages from unreadable fixtures: ${written}")
endif()

# No creator with a picture: four pages.
file(MAKE_DIRECTORY "${WORK}/faceless")
file(COPY "${FIXTURES}/home.json" "${FIXTURES}/categories.json" DESTINATION "${WORK}/faceless")
file(READ "${FIXTURES}/items.json" items)
string(REPLACE "\"avatar\":" "\"picture\":" items "${items}")
file(WRITE "${WORK}/faceless/items.json" "${items}")
store_lab("${WORK}/faceless" "${WORK}/faceless-out")
file(GLOB written "${WORK}/faceless-out/*.png")
list(LENGTH written count)
if(NOT status EQUAL 0 OR NOT count EQUAL 4)
  message(FATAL_ERROR "--storelab without a creator picture ended with ${status} and ${count} pages: ${text}")
endif()
