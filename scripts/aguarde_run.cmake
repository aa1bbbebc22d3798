# The catalogue run and the error screen it shows when a script fails.
target_link_libraries(quenby_aguarde PUBLIC quenby_scriptrun quenby_shell)
