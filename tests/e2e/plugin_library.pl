#!/usr/bin/perl
# What the Monitoring::Plugin library (Debian libmonitoring-plugin-perl) makes
# of the probe's output and thresholds. Reads one JSON request on stdin:
#   {"perfdata": [TEXT...], "ranges": [TEXT...],
#    "states": [{"warning": RANGE, "critical": RANGE, "value": NUMBER}...]}
# and answers with one JSON object on stdout:
#   {"perfdata": [[{"label", "value", "uom", "warning", "critical"}...]...],
#    "ranges": [true when parse_range_string takes it...],
#    "states": [0, 1 or 2 from Threshold->get_status...]}
use strict;
use warnings;

use JSON::PP;
use Monitoring::Plugin::Performance;
use Monitoring::Plugin::Range;
use Monitoring::Plugin::Threshold;

local $/;
my $request = decode_json(<STDIN>);

sub text { defined $_[0] ? "$_[0]" : undef }

my @perfdata;
for my $perfstring (@{ $request->{perfdata} || [] }) {
    my @items = Monitoring::Plugin::Performance->parse_perfstring($perfstring);
    push @perfdata, [
        map {
            {
                label    => $_->label,
                value    => $_->value + 0,
                uom      => $_->uom,
                warning  => text($_->warning),
                critical => text($_->critical),
            }
        } @items
    ];
}

my @ranges;
for my $range (@{ $request->{ranges} || [] }) {
    # The library carps about a range it refuses; the answer says so.
    local $SIG{__WARN__} = sub { };
    my $parsed = Monitoring::Plugin::Range->parse_range_string($range);
    push @ranges, defined $parsed ? JSON::PP::true : JSON::PP::false;
}

my @states;
for my $case (@{ $request->{states} || [] }) {
    my $threshold = Monitoring::Plugin::Threshold->set_thresholds(
        warning  => $case->{warning},
        critical => $case->{critical},
    );
    push @states, $threshold->get_status($case->{value}) + 0;
}

print encode_json({ perfdata => \@perfdata, ranges => \@ranges, states => \@states });
