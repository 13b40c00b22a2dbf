/* Test double of one Firebird command-line tool for the Windows stage, where
 * no Firebird for Windows can be had: built once per tool and version
 * (HERRAMIENTA = gbak, gstat or isql; VERSION = its version string, for
 * example "WI-V3.0.11.33703"; SERIE = "Firebird 3.0").
 *
 * Asked for its version (-z alone) it answers as the real tool does, with the
 * same lines around the version line and the same exit code: the check before
 * a conversion and the login's check ask every tool that way. Anything else
 * it refuses with exit code 2, since it can reach no database. */
#include <stdio.h>
#include <string.h>

#if !defined(HERRAMIENTA) || !defined(VERSION) || !defined(SERIE)
#error "HERRAMIENTA, VERSION and SERIE name the tool, its version and its series"
#endif

#define TEXTO_(x) #x
#define TEXTO(x) TEXTO_(x)

static int version(const char* herramienta)
{
    if (strcmp(herramienta, "gbak") == 0) {
        /* gbak prints its version, then fails for want of the files. */
        printf("gbak:gbak version %s %s\n", VERSION, SERIE);
        printf("gbak: ERROR:requires both input and output filenames\n");
        printf("gbak:Exiting before completion due to errors\n");
        return 1;
    }
    if (strcmp(herramienta, "gstat") == 0) {
        /* gstat asks for a database before it prints its version. */
        printf("please retry, giving a database name\n");
        printf("gstat version %s %s\n", VERSION, SERIE);
        return 1;
    }
    /* isql prints its version and ends with nothing to read. */
    printf("ISQL Version: %s %s\n", VERSION, SERIE);
    printf("Use CONNECT or CREATE DATABASE to specify a database\n");
    return 0;
}

int main(int argc, char** argv)
{
    const char* herramienta = TEXTO(HERRAMIENTA);
    if (argc == 2 && (strcmp(argv[1], "-z") == 0 || strcmp(argv[1], "-Z") == 0)) {
        const int codigo = version(herramienta);
        fflush(stdout);
        return codigo;
    }
    fprintf(stderr, "%s test double (%s): only '%s -z' is answered here; no database can be reached\n",
            herramienta, VERSION, herramienta);
    return 2;
}
